#pragma once
#include "comm/present/TAutoresponderPage.h"
#include "comm/present/TOptionsController.h"
#include "comm/present/TOptionsControls.h"

#include <QDialog>
#include <QMap>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QToolButton;
class TFileTransfers;

// The options dialog: nine pages on the right of a page list, OK, Apply and
// Cancel below. It mirrors TOptionsControls; the controller decides.
class TQVOptionsForm : public QDialog {
    Q_OBJECT
public:
    // Values run from Sounds = 0 to Logs = 8. ShowPage takes a plain int, so inserting a page in
    // the middle shifts the number of every page after it.
    enum TPage {
        Sounds,
        View,
        Autoresponder,
        Network,
        Identification,
        Subnet,
        Devices,
        Quality,
        Logs
    };

    // The controller is kept by reference, so it must outlive the dialog.
    TQVOptionsForm(TOptionsController& controller, IAutoresponderAudio& audio,
                   QWidget* parent = nullptr);

    // Creation at start-up: settings into the controls, the nick, the
    // language of the main and message windows.
    void FormCreate();
    // Sets one interface text by its language key; false for keys the dialog
    // does not show.
    bool ApplyText(const QString& key, const QString& text);

    // Translucency is applied by the windows it concerns.
    std::function<void(bool enabled, int mainPosition, int messagePosition)> OnTranslucency;
    // Plays a checked WAV file asynchronously.
    std::function<void(const QString& nativePath)> PlaySound;
    // File dialogs; tests replace them.
    std::function<QString(const QString& title, const QString& filter, const QString& suffix)>
        ChooseFile;
    std::function<QString(const QString& title, const QString& start)> ChooseFolder;

    // The Network page's row for the folder of received files, kept by the
    // transfer wing in its own file (as the transfers window keeps it);
    // without a wing the row is hidden.
    void SetFileTransfers(TFileTransfers* files);

    bool TranslucencyEnabled() const;
    int MainTranslucency() const;
    int MessageTranslucency() const;
    // Takes its values in the order of OnTranslucency: enabled, main, message. Swapping the two
    // positions still compiles.
    void SetTranslucency(bool enabled, int mainPosition, int messagePosition);

    // Hands out the live record, not a copy, so callers can change it; the reference dies with the
    // form.
    TOptionsControls& Controls() { return State; }
    QWidget* PagePanel(TPage page) const;
    TPage CurrentPage() const;
    void ShowPage(int page);

    // The controls, by the names the language files and tests use.
    QListWidget* QVOptionsListLV = nullptr;
    QPushButton *QVOkB = nullptr, *QVApplyB = nullptr, *QVCancleB = nullptr;
    QListWidget* QVSoundsLV = nullptr;
    QLineEdit* QVSoundPathE = nullptr;
    QComboBox* QVLanguageCB = nullptr;
    QCheckBox* QVEnableTranslucentCB = nullptr;
    QCheckBox* QVDesktopNotificationsCB = nullptr;
    QCheckBox* QVSmoothPlaybackCB = nullptr;
    QSlider *QVMainTranslucentTB = nullptr, *QVMessageTranslucentTB = nullptr;
    QToolButton *QVAutoresponderPlaySB = nullptr, *QVAutoresponderRecordSB = nullptr,
                *QVAutoresponderStopSB = nullptr;
    QCheckBox* QVAutoPhoneUpEnableCB = nullptr;
    QSpinBox* QVAutoPhoneUpSecondsCE = nullptr;
    QLabel *QVNickValue = nullptr, *QVComputerNameValue = nullptr, *QVLoginValue = nullptr,
           *QVIPAddressValue = nullptr;
    QRadioButton *QVComputerNameRB = nullptr, *QVWindowsLoginRB = nullptr, *QVNameRB = nullptr;
    QLineEdit* QVNameE = nullptr;
    QCheckBox *QVUserSubnetCB = nullptr, *QVSubnetIPListCB = nullptr;
    QRadioButton *QVAutoDetectionRB = nullptr, *QVIPMaskRB = nullptr;
    QLineEdit *QVIPMaskME = nullptr, *QVEditIPRecordInListE = nullptr;
    QListWidget* QVSubnetIPListLB = nullptr;
    QPushButton *QVAddIPToListB = nullptr, *QVRemoveIPFromListB = nullptr,
                *QVEditIPRecordInListB = nullptr;
    QComboBox* DeviceLists[6] = {};
    QComboBox *QVTalkFrequencyCB = nullptr, *QVTalkCodecCB = nullptr,
              *QVSpeakerFrequencyCB = nullptr, *QVSpeakerCodecCB = nullptr;
    QCheckBox *QVSpeakerEnableStereoModeCB = nullptr, *QVSpeakerEnable16BitModeCB = nullptr;
    QCheckBox *QVEchoCancellationCB = nullptr, *QVNoiseSuppressionCB = nullptr,
              *QVAutomaticGainCB = nullptr;
    QLabel* QVVoiceProcessingRateL = nullptr;
    QCheckBox* LogCheckBoxes[3] = {};
    QLineEdit* LogPathEdits[3] = {};
    QLineEdit* QVReceiveFolderE = nullptr;
    QPushButton *QVReceiveFolderB = nullptr, *QVDefaultFolderB = nullptr;
    // The fingerprint of the user's own key, to read out to a user whose
    // copy warns of a changed key.
    QLabel* QVOwnKeyValue = nullptr;

    // The dialog's size at the default font; larger fonts and languages
    // make it as large as its pages need, within the screen.
    static constexpr int DesignedWidth = 640, DesignedHeight = 420;
    QScrollArea* PagesScroll = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    QWidget* BuildSoundsPage();
    QWidget* BuildViewPage();
    QWidget* BuildAutoresponderPage();
    QWidget* BuildNetworkPage();
    QWidget* BuildIdentificationPage();
    QWidget* BuildSubnetPage();
    QWidget* BuildDevicesPage();
    QWidget* BuildQualityPage();
    QWidget* BuildLogsPage();
    QLabel* Label(const char* key, const QString& text);
    // Returning T* lets the result go straight into a typed member without a cast.
    template <typename T> T* Named(T* widget, const char* key, const QString& text = QString());

    void ReadControls();
    void WriteControls();
    void WriteAutoresponderButtons();
    void UpdateEnabling();
    void ApplyClicked();
    void ApplyReceiveFolder();
    void CancelClicked();
    void PlaySoundClicked();
    void ChooseSoundFile();
    void ChooseLogFile(int log);
    void TranslucencyChanged();
    void FitToScreen();

    TOptionsController& Controller;
    TAutoresponderPage AutoresponderPage;
    TOptionsControls State;
    QStackedWidget* PagesStack = nullptr;
    QTimer* QVPlayTimer = nullptr;
    QWidget* QVTranslucentP = nullptr;
    QWidget* QVFileTransferP = nullptr;
    TFileTransfers* Files = nullptr;
    // The folder chosen on the page, kept on Apply (UTF-8, as file names).
    std::string PendingFolder;
    QString FolderDialogTitle = "Folder for received files";
    QString FolderNotKept = "The folder cannot be kept.";
    QWidget* QVUserSubnetP = nullptr;
    QWidget* QVSubnetIPListP = nullptr;
    QList<QWidget*> AutoPhoneUpWidgets;
    QMap<QString, std::function<void(const QString&)>> TextTargets;
    QString SoundFilter = "WAV Sound files|*.wav";
    QString SoundDialogTitle = "Sound file search";
    bool Writing = false;
    bool FitPending = false;
};
