#pragma once
// Where the program finds its files. Stored paths keep the Windows form the
// settings have always used (".\Sounds\Entry.wav"); they are turned into
// native paths only when a file is opened. Relative paths belong to the
// application folder, never to whatever the current folder happens to be.
//
// Two layouts exist. A portable copy (a build folder, a folder of its own)
// keeps everything beside the executable and writes its settings and log
// there. An installed copy (laid out by the install rules, or whose program
// folder cannot be written) takes the shared read-only data from
// <prefix>/share/quorvane and keeps each user's files in the user's XDG
// folders. --appdir overrides where the user's files go in both.

#include <string>
#include <string_view>
#include <vector>

class AppPaths {
public:
    // The folder of the running executable, without a trailing separator.
    static std::string ExecutableDir();

    // $XDG_CONFIG_HOME and $XDG_DATA_HOME, each with its usual default
    // below $HOME when unset or not absolute.
    static std::string ConfigHome();
    static std::string DataHome();

    // True for an installed copy (see above): the running program's folder,
    // or a given program folder (the terminal program's bin or the window
    // program's libexec folder, wherever the tree lies).
    static bool Installed();
    static bool InstalledAt(const std::string& programDir);

    // The shared read-only data (Languages, Sounds, Smiles, Help,
    // Smiles.conf): the executable's folder in a portable copy, else the
    // data folder of the install rules, found relative to the executable
    // (or to the given program folder).
    static std::string DataDir();
    static std::string DataDirFor(const std::string& programDir);

    // The application folder, which holds Quorvane.conf and Logs: the one
    // set by SetAppDir (the --appdir option, made absolute against the
    // current folder), else $XDG_CONFIG_HOME/Quorvane for an installed
    // copy, else the executable's folder.
    static std::string AppDir();
    static void SetAppDir(std::string_view dir);

    // Where the user's own resource files go (a recorded autoresponder
    // message): $XDG_DATA_HOME/Quorvane for an installed copy without
    // --appdir, else the application folder.
    static std::string UserDataDir();

    // Makes the user's folders of an installed copy (the application folder
    // with its Logs folder), so the first start can write its settings and
    // the log is kept as in a portable copy. False when one cannot be made.
    static bool PrepareUserFolders();

    // Backslashes become slashes; nothing else changes.
    static std::string ToNativeSeparators(std::string_view stored);

    // Joins a folder and a relative path with exactly one separator.
    static std::string Join(std::string_view dir, std::string_view relative);

    // Turns a stored path into the native path to open. Absolute paths stay
    // as they are. A relative path below one of the shipped resource folders
    // (Languages, Sounds, Smiles, Help) is taken from the first of userDirs
    // that holds the file, else from dataDir when it holds it; any other
    // relative path (and a file found nowhere) belongs to the first user
    // folder, since such files are written.
    static std::string Resolve(std::string_view stored, const std::vector<std::string>& userDirs,
                               std::string_view dataDir);
    static std::string Resolve(std::string_view stored, std::string_view appDir,
                               std::string_view fallbackDir);
    // The same against the user's folders and DataDir().
    static std::string Resolve(std::string_view stored);

    // Where a stored path is written (a recording): a resource file goes to
    // UserDataDir(), anything else to AppDir(). Never the shared data.
    static std::string WritePath(std::string_view stored);
    // WritePath with the file's folder made (Sounds in an --appdir that
    // had none, say); empty when the folder cannot be made.
    static std::string PrepareWrite(std::string_view stored);

    // A file of a shipped resource (e.g. "Smiles.conf" or "Languages"):
    // below appDir when it exists there, else below fallbackDir when it
    // exists there, else below appDir.
    static std::string Resource(std::string_view name, std::string_view appDir,
                                std::string_view fallbackDir);
    static std::string Resource(std::string_view name);
};
