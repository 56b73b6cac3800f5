#pragma once

#include <string>
#include <vector>

// An ordered list of IPv4 addresses as dotted text (own addresses, broadcast
// addresses, send targets). Addresses travel as text everywhere in the
// program: list rows, targets, partner fields, registry keys.
using VectorIPAddresses = std::vector<std::string>;
