#pragma once
// A read-only rich-text view that shows a core TRichTextView: coloured
// runs, inline pictures and clickable web and mail links.

#include "comm/messages/TRichTextView.h"

#include <QHash>
#include <QTextBrowser>
#include <functional>

class TQVRichTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TQVRichTextBrowser(QWidget* parent = nullptr);

    // Shows `view` and follows its changes; nullptr detaches.
    void SetView(TRichTextView* view);
    void ScrollToEnd();

signals:
    // A click on a link that may be opened (web or mail).
    void LinkClicked(const QString& url);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Render(size_t firstNewLine);
    void AppendLine(const TRichLine& line, bool first);
    // The document's name of a picture, empty when it cannot be shown.
    QString PictureName(const std::string& bmp);

    TRichTextView* View = nullptr;
    size_t Shown = 0;
    QHash<QByteArray, QString> Pictures;
};
