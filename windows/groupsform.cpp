#include "windows/groupsform.h"

#include "core/client.h"

GroupsForm::GroupsForm(Client &c) : QDialog(nullptr), client(c)
{
    setWindowTitle(QStringLiteral("Groups"));
}
