// The safety question before the amplifier's power is switched on.  Yes
// becomes usable after 5 seconds; callers switch the power on only when the
// modal run gives 2 (the toolkit's Yes).
#pragma once

#include "confirmdialog.h"

class CPwrDialog : public CConfirmDialog
{
public:
    explicit CPwrDialog(wxWindow* parent);
};
