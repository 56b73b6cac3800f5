// The main window's status line: a permanent text, or a temporary one that
// gives way to it again after 15 ticks of the main timer (1.5 s).
#pragma once

#include <string>

class IStatusBarView {
public:
    virtual ~IStatusBarView() = default;
    virtual void ShowStatusText(const std::string& text) = 0; // Windows-1251
};

class TStatusBarModel {
public:
    static constexpr int HoldTicks = 15;

    void SetView(IStatusBarView* view) { View = view; }
    void ChangeStatusBarText(bool temporary, const std::string& text);
    // One main timer tick; cheap when nothing is held.
    void Tick();

    const std::string& Shown() const { return ShownText; }
    const std::string& PermanentStatusText() const { return Permanent; }
    int StatusHoldTicks() const { return Hold; }

private:
    void Show(const std::string& text);

    IStatusBarView* View = nullptr;
    std::string ShownText;
    std::string Permanent;
    int Hold = 0;
};
