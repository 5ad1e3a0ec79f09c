#pragma once

class QWidget;

namespace Messages {
// Tells, once, the schema upgrades this program has made to the databases it
// opened (an information box, one line each).
void TellSchemaUpgrades(QWidget* parent);
}
