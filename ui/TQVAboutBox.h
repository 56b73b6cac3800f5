#pragma once
#include <QDialog>
#include <QString>

class QLabel;

// The borderless About box: version, author and aide lines, an e-mail link,
// a home-page link and the licence over a logo painted in code. Any click outside the
// two links closes it, as do Enter and Esc.
class TQVAboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* AuthorLine = "The Quorvane developers";
    static constexpr const char* AideLine = "our testers";
    static constexpr const char* MailAddress = QV_CONTACT_MAIL;
    static constexpr const char* HomePageText = QV_HOMEPAGE_TEXT;
    static constexpr const char* HomePageAddress = QV_HOMEPAGE;
    static constexpr const char* LicenseText = "License: " QV_PROJECT_LICENSE;

    // mainCaption: the main window's title, sent along in the mail subject.
    TQVAboutBox(const QString& mainCaption, const QString& versionText, QWidget* parent = nullptr);

    QUrl MailUrl() const;
    QUrl HomePageUrl() const;

    QLabel* Version = nullptr;
    QLabel* Mail_Addr = nullptr;
    QLabel* Home_Page = nullptr;
    QLabel* License = nullptr;

signals:
    // Emitted instead of opening when a test wants to see the link.
    void LinkOpened(const QUrl& url);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* AddLabel(const char* name, int left, int top, const QString& text, bool bold,
                     bool highlight);
    void SetLinkLook(QLabel* link, bool hot);
    void HideLink();
    void OpenLink(const QUrl& url);

    QString MainCaption;
    QString VersionText;
};
