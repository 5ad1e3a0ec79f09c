#pragma once

// Plugs the voucher-entry window into the main window's "填制凭证" command.
void RegisterVoucherEntryWindows();
