/*
 * Lays out the power question's controls, then calls the base dialog's start.
 */
#include "pwrdialog.h"

#include "dialoglayouts.h"

CPwrDialog::CPwrDialog(wxWindow* parent)
    : CConfirmDialog(parent, 5)
{
    pwrDialogFunc(this, true, true);
    start();
}
