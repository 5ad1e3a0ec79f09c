#pragma once
#include <QList>
#include <QString>
#include <functional>

class QDialog;

// The save of an edit dialog, the same for every code list: check, write,
// say "保存成功", then close when a record was changed, or stay open for the
// next one when adding. A refusal or an error leaves the dialog as it is.
namespace SavePath {

struct Refusal {
    QString text;
    QString caption = QStringLiteral("提示");
};

// What the check refuses; empty when the record may be saved.
using Check = std::function<QList<Refusal>()>;
// A check's single refusal text, empty when none.
QList<Refusal> Refused(const QString& text);

// Returns whether the record was saved. `next` prepares the dialog for the
// next record after a save in adding mode.
bool Save(QDialog* dialog, bool adding, const Check& check, const std::function<void()>& save,
          const std::function<void()>& next);

} // namespace SavePath
