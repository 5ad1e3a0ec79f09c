#include "common/widgets/savepath.h"

#include <QDialog>

#include "common/errors.h"
#include "common/widgets/messages.h"

namespace SavePath {

QList<Refusal> Refused(const QString& text)
{
    if (text.isEmpty())
        return {};
    return {Refusal{text}};
}

bool Save(QDialog* dialog, bool adding, const Check& check, const std::function<void()>& save,
          const std::function<void()>& next)
{
    try {
        const QList<Refusal> refusals = check();
        if (!refusals.isEmpty()) {
            for (const Refusal& r : refusals)
                Messages::Refuse(dialog, r.text, r.caption);
            return false;
        }
        save();
    } catch (const VelmarError& e) {
        Messages::Error(dialog, QStringLiteral("保存失败(") + e.message() + ')');
        return false;
    }
    Messages::Info(dialog, QStringLiteral("保存成功"));
    if (adding)
        next();
    else
        dialog->accept();
    return true;
}

} // namespace SavePath
