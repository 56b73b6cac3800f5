#pragma once
#include <QDialog>

class QLineEdit;

// The small borderless box that asks for a conference password: Enter keeps
// the typed text, Esc clears it, both close the box.
class TQVConferencePasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TQVConferencePasswordForm(QWidget* parent = nullptr);
    QString Password() const;
    // Places the box in the middle of the given window.
    void CentreOn(const QWidget& window);

    QLineEdit* QVConferencePasswordME = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
