/*
 * Checks how the program's windows are recognised and which one is brought forward, and how the
 * hot key library fails to load. The window rules are tested on hand-made window records, so no X
 * server is needed: RoleOf judges title and class, Choose sorts a list into roles, and Front picks
 * from that choice. The finder and the loader themselves are run only in situations where they
 * must fail quietly. Changes to the DISPLAY variable are undone by a guard object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/TQuorvaneHookLoader.h"
#include "platform/TX11WindowFinder.h"

namespace {

using TRole = TX11WindowFinder::TRole;

// Builds a window that is its own frame, with the same number for both. Iconic keeps its default,
// so a test that needs a minimised window sets it afterwards.
TX11TopWindow Win(std::uint32_t id, const char* title, const char* windowClass,
                  bool viewable = true) {
    TX11TopWindow window;
    window.Id = window.Frame = id;
    window.Title = title;
    window.Class = windowClass;
    window.Viewable = viewable;
    return window;
}

TEST(X11WindowFinder, RolesByTitleAndClass) {
    struct Case {
        const char* title;
        const char* windowClass;
        TRole role;
    };
    // Both parts must fit. The class is compared whole and with case, and so is the title "About",
    // where one trailing blank is enough to miss. The main window's title only has to begin with
    // "Quorvane", while the options form is accepted even with an empty title.
    const Case cases[] = {
        {"Quorvane Free [bob]", "TQuorvaneMainForm", TRole::Main},
        {"Quorvane", "TQuorvaneMainForm", TRole::Main},
        {"Quorvan", "TQuorvaneMainForm", TRole::NotOurs},
        {"quorvane Free", "TQuorvaneMainForm", TRole::NotOurs},
        {"Quorvane Free", "tquorvanemainform", TRole::NotOurs},
        {"Quorvane notes", "TNotesForm", TRole::NotOurs},
        {"Quorvane", "TApplication", TRole::Application},
        {"Other", "TApplication", TRole::NotOurs},
        {"About", "TQVAboutBox", TRole::About},
        {"About ", "TQVAboutBox", TRole::NotOurs},
        {"About", "TQVAboutBoxX", TRole::NotOurs},
        {"Options", "TQVOptionsForm", TRole::Options},
        {"", "TQVOptionsForm", TRole::Options},
        {"Quorvane Free", "TQVMessageForm", TRole::NotOurs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TX11WindowFinder::RoleOf(c.title, c.windowClass), c.role)
            << c.title << " / " << c.windowClass;
}

TEST(X11WindowFinder, FrontWindowChoice) {
    // Deliberately not viewable: the main window is still chosen when nothing better exists,
    // unlike a hidden dialog.
    const TX11TopWindow main = Win(1, "Quorvane Free [bob]", "TQuorvaneMainForm", false);
    const TX11TopWindow about = Win(2, "About", "TQVAboutBox");
    const TX11TopWindow options = Win(3, "Options", "TQVOptionsForm");
    TX11TopWindow hiddenOptions = Win(4, "Options", "TQVOptionsForm", false);
    // Differs from hiddenOptions in the Iconic flag alone, so the two cases that use them show
    // that a minimised dialog counts as open and a merely unmapped one does not.
    TX11TopWindow iconicOptions = hiddenOptions;
    iconicOptions.Iconic = true;
    const TX11TopWindow closedAbout = Win(5, "About", "TQVAboutBox", false);
    const TX11TopWindow impostor = Win(6, "Quorvane Free", "TImpostor");

    struct Case {
        std::vector<TX11TopWindow> windows;
        std::uint32_t front;
    };
    // The order of preference is About, then Options, then the main window. With {main, options,
    // about} the answer is 2; without the About box it is 3; with the options hidden it falls back
    // to 1. The position in the list does not decide between roles.
    const Case cases[] = {
        {{}, 0},
        {{impostor}, 0},
        {{main}, 1},
        {{impostor, main, impostor}, 1},
        {{main, options, about}, 2},
        {{main, options}, 3},
        {{main, hiddenOptions}, 1},
        {{main, iconicOptions}, 4},
        {{main, closedAbout, options}, 3},
        {{closedAbout}, 0},
    };
    for (const Case& c : cases) {
        const TX11TopWindow* front = TX11WindowFinder::Choose(c.windows).Front();
        // Zero stands for "no window" here, so no window in the table may have the number 0.
        EXPECT_EQ(front != nullptr ? front->Id : 0, c.front) << "case with front " << c.front;
    }
}

TEST(X11WindowFinder, LastMatchOfARoleWins) {
    std::vector<TX11TopWindow> windows = {Win(1, "Quorvane Free [a]", "TQuorvaneMainForm"),
                                          Win(2, "Quorvane Free [b]", "TQuorvaneMainForm"),
                                          Win(3, "Quorvane", "TApplication"),
                                          Win(4, "Quorvane", "TApplication")};
    TX11WindowFinder::TChoice choice = TX11WindowFinder::Choose(windows);
    ASSERT_NE(choice.Main, nullptr);
    ASSERT_NE(choice.Application, nullptr);
    EXPECT_EQ(choice.Main->Id, 2u);
    EXPECT_EQ(choice.Application->Id, 4u);
}

// A finder without a connection must stay usable: its calls answer with an empty list or false.
TEST(X11WindowFinder, NoDisplayFindsNothing) {
    TX11WindowFinder finder(":qv-no-such-display");
    EXPECT_FALSE(finder.Connected());
    EXPECT_TRUE(finder.TopLevelWindows().empty());
    EXPECT_FALSE(finder.BringProgramToFront());
}

// Restores an environment variable when the test ends.
class TEnvGuard {
public:
    explicit TEnvGuard(const char* name) : Name(name) {
        const char* value = std::getenv(name);
        Had = value != nullptr;
        if (Had)
            Old = value;
    }
    ~TEnvGuard() {
        if (Had)
            setenv(Name, Old.c_str(), 1);
        else
            unsetenv(Name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; a string literal does.
    const char* Name;
    bool Had = false;
    std::string Old;
};

TEST(QuorvaneHookLoader, MissingLibraryOrEntryMeansNoHotKey) {
    // The first name fails at loading. The second is the C maths library, which loads but has no
    // hook entry, so the failure comes one step later and must look the same to the caller.
    for (const char* library : {"libQuorvaneHookMissing.so", "libm.so.6"}) {
        TQuorvaneHookLoader loader(library);
        EXPECT_FALSE(loader.Install()) << library;
        EXPECT_FALSE(loader.Installed()) << library;
        EXPECT_EQ(loader.Handle(), 0) << library;
        EXPECT_FALSE(loader.Remove()) << library;
    }
}

TEST(QuorvaneHookLoader, NoDisplayMeansNoHotKey) {
    const char* appDir = std::getenv("QV_TEST_APPDIR");
    // Must stop the test here, because building a std::string from a null pointer is undefined.
    ASSERT_NE(appDir, nullptr);
    // The guard has to exist before the variable is removed, since it records the old value when
    // it is built.
    TEnvGuard display("DISPLAY");
    unsetenv("DISPLAY");
    TQuorvaneHookLoader loader(std::string(appDir) + "/" + TQuorvaneHookLoader::LibraryName);
    EXPECT_FALSE(loader.Install());
    EXPECT_FALSE(loader.Installed());
    EXPECT_FALSE(loader.Remove());
}

} // namespace

namespace {

TEST(X11WindowFinder, ClassPartOfWmClass) {
    using namespace std::string_literals;
    struct Case {
        std::string value, windowClass;
    };
    // The value holds the instance name and the class, each ended by a zero byte, and the second
    // field is wanted. The s suffix keeps those zeros in the strings. The last case shows the
    // length limit: of 400 characters 299 remain.
    const Case cases[] = {
        {"quorvane\0TQuorvaneMainForm\0"s, "TQuorvaneMainForm"},
        {"quorvane\0TQVAboutBox"s, "TQVAboutBox"}, // no closing zero
        {"\0TQVOptionsForm\0"s, "TQVOptionsForm"},
        {"TQuorvaneMainForm"s, ""}, // instance only
        {""s, ""},
        {"a\0\0"s, ""},
        {"a\0TQVAboutBox\0extra\0"s, "TQVAboutBox"},
        {"a\0"s + std::string(400, 'x'), std::string(299, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TX11WindowFinder::ClassOfWmClass(c.value), c.windowClass);
}

} // namespace
