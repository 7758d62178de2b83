#pragma once
// The splash window shown while the client starts; its progress value 15 marks the end of start-up.
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

class Client;

class LoadingForm : public QWidget {
    Q_OBJECT
public:
    explicit LoadingForm(Client &client);
    Client &client;
    QProgressBar *ProgressBar1;
    void Form_Load();   // progress 0
    int progress() const { return ProgressBar1->value(); }
    void setProgress(int v) { ProgressBar1->setValue(v); }
};
