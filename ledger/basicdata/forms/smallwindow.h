#pragma once

class QWidget;

// The small basic-data windows open at the top left of the main window's
// work area and come back in their normal size whenever they are activated.
void PlaceAtTopLeft(QWidget* form);
void ShowNormalSize(QWidget* form);
