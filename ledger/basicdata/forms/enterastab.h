#pragma once

class QWidget;

// In the basic-data dialogs Enter moves on to the next field, as book-keepers
// type a whole record from the keyboard; on a button it still presses it.
void EnterAsTab(QWidget* form);
