#include "ui/TQVConferencePasswordForm.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
constexpr int DesignedWidth = 180;
constexpr int DesignedHeight = 44;
constexpr int NoteMargins = 12;
} // namespace

TQVConferencePasswordForm::TQVConferencePasswordForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("QVConferencePasswordForm");
    setModal(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0, 0, 128));
    setPalette(colours);
    setAutoFillBackground(true);
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    QVConferencePasswordME = new QLineEdit;
    QVConferencePasswordME->setObjectName("QVConferencePasswordME");
    QVConferencePasswordME->setEchoMode(QLineEdit::Password);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addWidget(QVConferencePasswordME);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(panel);
    // Anyone can ask the owner for a slot without the password, so the box
    // says plainly what it does and does not do.
    QVConferencePasswordNoteL = new QLabel;
    QVConferencePasswordNoteL->setObjectName("QVConferencePasswordNoteL");
    QVConferencePasswordNoteL->setWordWrap(true);
    QVConferencePasswordNoteL->setStyleSheet("color: white;");
    QVConferencePasswordNoteL->hide();
    layout->addWidget(QVConferencePasswordNoteL);
    FitToContents();
}

void TQVConferencePasswordForm::SetNote(const QString& note) {
    QVConferencePasswordNoteL->setText(note);
    QVConferencePasswordNoteL->setVisible(!note.isEmpty());
    FitToContents();
}

void TQVConferencePasswordForm::FitToContents() {
    // The designed 180 x 44 and the note's lines under it; wider where a word
    // of the note would not fit a line, and higher where a larger font needs
    // a taller field or more lines.
    const QString note = QVConferencePasswordNoteL->text();
    int width = DesignedWidth;
    const QFontMetrics metrics = QVConferencePasswordNoteL->fontMetrics();
    for (const QString& word : note.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        width = qMax(width, metrics.horizontalAdvance(word) + NoteMargins);
    const int designed =
        note.isEmpty()
            ? DesignedHeight
            : DesignedHeight + QVConferencePasswordNoteL->heightForWidth(width - NoteMargins) + 6;
    layout()->invalidate();
    setFixedSize(width, qMax(designed, layout()->totalHeightForWidth(width)));
}

void TQVConferencePasswordForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) // once the field and the note have it too
        QMetaObject::invokeMethod(
            this, [this] { FitToContents(); }, Qt::QueuedConnection);
}

QString TQVConferencePasswordForm::Password() const {
    return QVConferencePasswordME->text();
}

void TQVConferencePasswordForm::CentreOn(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    // A window at left 100 and 400 wide puts the box at 100 + 200 - 90 = 210.
    move(frame.left() + frame.width() / 2 - width() / 2,
         frame.top() + frame.height() / 2 - height() / 2);
}

void TQVConferencePasswordForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Cleared before reject(), so whoever reacts to the rejection already reads an empty
        // password.
        QVConferencePasswordME->clear();
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
