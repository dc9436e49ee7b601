/*
 * Asks one modal Yes/No/Cancel question and hands the pressed button back to the caller.
 */
#include "core/ConfirmSaveChanges.h"

#include "platform/ui/MessageBox.h"

int ConfirmSaveChanges(const ui::Window* owner) {
    return ui::MessageBox(owner, "データが変更されています。保存して終了しますか？", "変更確認",
                          ui::mb::YesNoCancel | ui::mb::IconQuestion);
}
