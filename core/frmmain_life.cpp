// Start-up and quit of the client.
#include "core/frmmain.h"

void FrmMain::connectLifeControls()
{
}
