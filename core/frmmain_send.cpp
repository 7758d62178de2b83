// The send path of the main window.
#include "core/frmmain.h"

void FrmMain::connectSendControls()
{
}
