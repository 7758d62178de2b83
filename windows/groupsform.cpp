#include "windows/groupsform.h"

#include "core/client.h"

GroupsForm::GroupsForm(Client &c) : QDialog(nullptr), client(c)
{
    setWindowTitle(QStringLiteral("Groups"));
}

void GroupsForm::loadgroups_Click()
{
    // The groups file and its defaults come with the groups window itself; start-up only makes
    // the call at its place.
}
