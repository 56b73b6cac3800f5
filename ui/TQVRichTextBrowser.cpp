#include "ui/TQVRichTextBrowser.h"

#include "comm/messages/UrlsInText.h"
#include "ui/QVReadable.h"
#include "ui/QVText.h"

#include <QEvent>

#include <QImage>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

namespace {

QColor FromBgr(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

TQVRichTextBrowser::TQVRichTextBrowser(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const QString target = url.toString(QUrl::FullyEncoded);
        // The rule is checked again here: whatever reached the anchor, only
        // web and mail links leave the program.
        if (IsOpenableLink(target.toStdString()))
            emit LinkClicked(target);
    });
}

void TQVRichTextBrowser::SetView(TRichTextView* view) {
    if (View)
        View->SetObserver({});
    View = view;
    clear();
    Pictures.clear();
    Shown = 0;
    if (!View)
        return;
    View->SetObserver([this](size_t first) { Render(first); });
    Render(0);
}

void TQVRichTextBrowser::Render(size_t first) {
    const auto& lines = View->Lines();
    if (lines.empty() || first < Shown) {
        clear();
        Pictures.clear(); // clearing the document dropped its pictures
        Shown = 0;
    }
    for (size_t i = Shown; i < lines.size(); ++i)
        AppendLine(lines[i], i == 0);
    Shown = lines.size();
}

void TQVRichTextBrowser::AppendLine(const TRichLine& line, bool first) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!first)
        cursor.insertBlock();
    for (const TRichRun& run : line.Runs) {
        QTextCharFormat format;
        // The colour tells what the line is; its shade is the one that reads
        // here. Black is no meaning but the plain text colour.
        format.setForeground(
            run.Colour == 0
                ? palette().color(QPalette::Text)
                : Readable(FromBgr(run.Colour), palette().color(viewport()->backgroundRole())));
        switch (run.Kind) {
        case TRichRun::TKind::Text:
            cursor.insertText(QtText(run.Text), format);
            break;
        case TRichRun::TKind::Link: {
            const std::string target = LinkTarget(run.Text);
            format.setAnchor(true);
            format.setAnchorHref(QUrl(QtText(target)).toString(QUrl::FullyEncoded));
            format.setFontUnderline(true);
            cursor.insertText(QtText(run.Text), format);
            break;
        }
        case TRichRun::TKind::Picture: {
            const QString name = PictureName(run.Bitmap);
            if (name.isEmpty())
                break;
            QTextImageFormat picture;
            picture.setName(name);
            cursor.insertImage(picture);
            break;
        }
        }
    }
}

QString TQVRichTextBrowser::PictureName(const std::string& bmp) {
    // The same emoticon comes back again and again: decode it once and let
    // every occurrence share the picture.
    const QByteArray key = QByteArray::fromStdString(bmp);
    if (auto it = Pictures.constFind(key); it != Pictures.constEnd())
        return *it;
    QImage image;
    if (!image.loadFromData(key, "BMP"))
        return {};
    const QString name = QStringLiteral("qvpicture:%1").arg(Pictures.size() + 1);
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    Pictures.insert(key, name);
    return name;
}

void TQVRichTextBrowser::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    // A new palette (a dark theme chosen while we run) needs new shades.
    if (event->type() == QEvent::PaletteChange && View) {
        clear();
        Pictures.clear();
        Shown = 0;
        Render(0);
    }
}

void TQVRichTextBrowser::ScrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
