#pragma once
// The log window: holds the running log's entries in its list.
#include <QListWidget>
#include <QStringList>
#include <QWidget>

class Client;

class LogForm : public QWidget {
    Q_OBJECT
public:
    explicit LogForm(Client &client);
    Client &client;
    QListWidget *lstMessages;

    void addEntry(const QString &entry) { lstMessages->addItem(entry); }
    int count() const { return lstMessages->count(); }
    QStringList entries() const;
    void clear() { lstMessages->clear(); }
};
