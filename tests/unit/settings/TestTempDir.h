/*
 * Gives a test its own new folder under the system temp directory. The constructor creates it,
 * Write, Read and Exists reach files in it by relative name through File, and the destructor
 * deletes the tree.
 */
#pragma once
// A scratch folder per test, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TestTempDir {
public:
    TestTempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qvsettings-test-XXXXXX").string();
        // mkdtemp fills in the six X inside pattern itself, so the real name is known only after
        // the call.
        if (::mkdtemp(pattern.data()) != nullptr)
            Path_ = pattern;
    }
    ~TestTempDir() {
        std::error_code ec;
        // Undo any read-only modes a test set, so removal cannot fail.
        for (auto it = std::filesystem::recursive_directory_iterator(Path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // A directory regains its owner rights before increment steps down into it, so one
            // made unreadable can still be walked.
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(Path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Path_, ec);
    }
    TestTempDir(const TestTempDir&) = delete;
    TestTempDir& operator=(const TestTempDir&) = delete;

    const std::string& Path() const { return Path_; }
    std::string File(const std::string& name) const { return Path_ + "/" + name; }

    void Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string; Exists tells it from an empty
        // file.
        std::ifstream in(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

private:
    std::string Path_;
};
