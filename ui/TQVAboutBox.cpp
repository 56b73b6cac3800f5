#include "ui/TQVAboutBox.h"

#include "ui/QVWindowSnap.h"
#include "ui/TQVArtwork.h"
#include "ui/TX11Identity.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrlQuery>

namespace {
const QColor Background(240, 251, 255);
// Also serves as the mark of a lit link, so it must differ from the normal text colour; otherwise
// the hover checks couldn't tell the two states apart.
const QColor LinkBlue(0, 0, 255);
} // namespace

TQVAboutBox::TQVAboutBox(const QString& mainCaption, const QString& versionText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), MainCaption(mainCaption),
      VersionText(versionText) {
    setObjectName("QVAboutBox");
    setWindowTitle("About");
    setFixedSize(374, 114);
    setMouseTracking(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Background);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);

    Version = AddLabel("Version", 16, 87, "Version " + versionText, true, false);
    // Each value sits at its design place. A larger font moves it: right of
    // a caption that grew into it, and left where it would run past the
    // frame, but never over its caption.
    auto value = [this](QLabel* caption, const char* name, int left, const QString& text) {
        QLabel* label = AddLabel(name, left, caption->y(), text, false, false);
        const int afterCaption = caption->geometry().right() + 8;
        const int lastFitting = width() - 4 - label->width();
        label->move(qMax(afterCaption, qMin(qMax(left, afterCaption), lastFitting)), caption->y());
        return label;
    };
    value(AddLabel("Author", 136, 12, "Author:", true, true), "MyName", 202, AuthorLine);
    value(AddLabel("Aide", 136, 32, "Aide:", true, true), "AideName", 256, AideLine);
    Mail_Addr =
        value(AddLabel("E_Mail", 136, 52, "E-Mail:", true, true), "Mail_Addr", 224, MailAddress);
    Home_Page = value(AddLabel("HomePage", 136, 72, "Home Page:", true, true), "Home_Page", 232,
                      HomePageText);
    // Under the links, where the box has room left, as the package and
    // the metainfo state it.
    License = AddLabel("License", 136, 92, LicenseText, false, false);
    for (QLabel* link : {Mail_Addr, Home_Page})
        link->setCursor(Qt::PointingHandCursor);
    TX11Identity::Apply(this, "TQVAboutBox");
}

QLabel* TQVAboutBox::AddLabel(const char* name, int left, int top, const QString& text, bool bold,
                              bool highlight) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    QFont font = label->font();
    // A size in pixels, not points, keeps the text in step with the pixel positions whatever the
    // screen's resolution.
    font.setPixelSize(13);
    font.setBold(bold);
    label->setFont(font);
    if (highlight) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
        label->setPalette(colours);
    }
    label->move(left, top);
    label->adjustSize();
    label->setMouseTracking(true);
    label->installEventFilter(this);
    return label;
}

QUrl TQVAboutBox::MailUrl() const {
    QUrl url(QString("mailto:") + MailAddress);
    QUrlQuery query;
    // Caption "Box" and version "1.0" give the subject "Box_v1.0".
    query.addQueryItem("subject", MainCaption + "_v" + VersionText);
    url.setQuery(query);
    return url;
}

QUrl TQVAboutBox::HomePageUrl() const {
    return QUrl(HomePageAddress);
}

void TQVAboutBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so a path one pixel inside the edge puts the
    // whole border in the window.
    painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
    // 120 x 55 is the logo's own grid, so it is drawn here unscaled.
    TQVArtwork::PaintLogo(painter, QRectF(7, 17, 120, 55));
}

void TQVAboutBox::mousePressEvent(QMouseEvent*) {
    close();
}

void TQVAboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TQVAboutBox::mouseMoveEvent(QMouseEvent*) {
    HideLink();
}

void TQVAboutBox::SetLinkLook(QLabel* link, bool hot) {
    QFont font = link->font();
    font.setUnderline(hot);
    link->setFont(font);
    QPalette colours = link->palette();
    // The unlit colour is read from the box's palette, which the constructor set to black.
    colours.setColor(QPalette::WindowText, hot ? LinkBlue : palette().color(QPalette::WindowText));
    link->setPalette(colours);
}

void TQVAboutBox::HideLink() {
    // Under the links, where the box has room left, as the package and
    // the metainfo state it.
    License = AddLabel("License", 136, 92, LicenseText, false, false);
    for (QLabel* link : {Mail_Addr, Home_Page})
        if (link->palette().color(QPalette::WindowText) == LinkBlue)
            SetLinkLook(link, false);
}

void TQVAboutBox::showEvent(QShowEvent* event) {
    // In the middle of the screen, wherever the main window is.
    CentreOnWorkArea(*this);
    QDialog::showEvent(event);
}

void TQVAboutBox::OpenLink(const QUrl& url) {
    // Emitted whether or not the address is then opened. The dynamic property QVNoOpen stops only
    // the opening, and counts as false when it was never set.
    emit LinkOpened(url);
    if (property("QVNoOpen").toBool())
        return;
    QDesktopServices::openUrl(url);
}

bool TQVAboutBox::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label)
        return false;
    const bool isLink = label == Mail_Addr || label == Home_Page;
    if (event->type() == QEvent::MouseMove) {
        if (isLink) {
            // The pointer can jump from one link to the other with no move event in between, so
            // the other link is put out here as well.
            SetLinkLook(label == Mail_Addr ? Home_Page : Mail_Addr, false);
            // Moves arrive in a stream; the check avoids setting font and palette again for each
            // one.
            if (label->palette().color(QPalette::WindowText) != LinkBlue)
                SetLinkLook(label, true);
        } else {
            HideLink();
        }
        return true; // the box itself would treat it as leaving the links
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (label == Mail_Addr)
            OpenLink(MailUrl());
        else if (label == Home_Page)
            OpenLink(HomePageUrl());
        else
            close();
        // Consumes the press. Passed on, it could travel from the label up to mousePressEvent, and
        // a click on a link would close the box.
        return true;
    }
    return false;
}
