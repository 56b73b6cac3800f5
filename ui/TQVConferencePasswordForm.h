#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;

// The small borderless box that asks for a conference password: Enter keeps
// the typed text, Esc clears it, both close the box.
class TQVConferencePasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TQVConferencePasswordForm(QWidget* parent = nullptr);
    QString Password() const;
    // The line under the box that says what the password does not do.
    void SetNote(const QString& note);
    // Places the box in the middle of the given window.
    void CentreOn(const QWidget& window);

    QLineEdit* QVConferencePasswordME = nullptr;
    QLabel* QVConferencePasswordNoteL = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitToContents();
};
