#pragma once
#include "common/procedureui.h"

class QWidget;

// A procedure's questions and outcome in message boxes, through Messages so
// that tests' recorders see and answer them.
namespace Messages {

// The go-ahead and choices as Yes/No questions (Enter answers Yes), notes as
// information boxes. The date question is left to the window.
ProcedureUi ProcedureQuestions(QWidget* parent);
// Done as information, a refusal as a refusal, an error as an error; a
// cancelled procedure shows nothing.
void ShowOutcome(QWidget* parent, const ProcedureOutcome& outcome);

} // namespace Messages
