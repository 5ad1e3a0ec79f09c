#include "common/widgets/procedureboxes.h"

#include "common/widgets/messages.h"

namespace Messages {

ProcedureUi ProcedureQuestions(QWidget* parent)
{
    ProcedureUi ui;
    ui.confirm = [parent](const QString& q) { return Ask(parent, q); };
    ui.ask = ui.confirm;
    ui.inform = [parent](const QString& t) { Info(parent, t); };
    return ui;
}

void ShowOutcome(QWidget* parent, const ProcedureOutcome& outcome)
{
    switch (outcome.kind) {
    case ProcedureOutcome::Kind::Done: Info(parent, outcome.message); break;
    case ProcedureOutcome::Kind::Refused: Refuse(parent, outcome.message); break;
    case ProcedureOutcome::Kind::Error: Error(parent, outcome.message); break;
    case ProcedureOutcome::Kind::Cancelled: break;
    }
}

} // namespace Messages
