// MD5 digests as 32 lowercase hexadecimal digits, two per byte.
#pragma once

#include <string>

std::string Md5Hex(const std::string& bytes);
