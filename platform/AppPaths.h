#pragma once
// Where the program finds its files. Stored paths keep the Windows form the
// settings have always used (".\Sounds\Entry.wav"); they are turned into
// native paths only when a file is opened. Relative paths belong to the
// application folder, never to whatever the current folder happens to be.

#include <string>
#include <string_view>

class AppPaths {
public:
    // The folder of the running executable, without a trailing separator.
    static std::string ExecutableDir();

    // The application folder: the one set by SetAppDir (the --appdir
    // option, made absolute against the current folder), else the
    // executable's folder.
    static std::string AppDir();
    static void SetAppDir(std::string_view dir);

    // Backslashes become slashes; nothing else changes.
    static std::string ToNativeSeparators(std::string_view stored);

    // Joins a folder and a relative path with exactly one separator.
    static std::string Join(std::string_view dir, std::string_view relative);

    // Turns a stored path into the native path to open. Absolute paths stay
    // as they are. A relative path is taken below appDir; when its first
    // folder is one of the shipped resource folders (Languages, Sounds,
    // Smiles, Help) and appDir lacks that folder, it is taken below
    // fallbackDir instead, so a copy started with its own --appdir still
    // finds the files laid beside the executable.
    static std::string Resolve(std::string_view stored, std::string_view appDir,
                               std::string_view fallbackDir);
    // The same against AppDir() and ExecutableDir().
    static std::string Resolve(std::string_view stored);

    // A file of a shipped resource (e.g. "Smiles.conf" or "Languages"):
    // below appDir when it exists there, else below fallbackDir when it
    // exists there, else below appDir.
    static std::string Resource(std::string_view name, std::string_view appDir,
                                std::string_view fallbackDir);
    static std::string Resource(std::string_view name);
};
