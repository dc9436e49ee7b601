// The Qt line edit behind ui::Edit: runs the current wrapper's hooks and keeps the CP932 byte limit.
#pragma once

#include <QLineEdit>
#include <string_view>

namespace ui {

class Edit;

class EditWidget : public QLineEdit {
  public:
    explicit EditWidget(QWidget* parent);

    int byteLimit = 30000;
    bool upperCase = false;
    bool digitsOnly = false;

    // Inserts what the operator typed or pasted in place of the selection, within the limit.
    void InsertTyped(const QString& text, bool cutToFit);
    void PasteFromClipboard();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // What a character does once the hooks have admitted it (a field of an IP-address control adds its own).
    virtual void DefaultChar(unsigned ch, QKeyEvent* event);

  private:
    Edit* Wrapper() const;
};

}  // namespace ui
