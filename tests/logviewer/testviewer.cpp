/*
 * Builds a log viewer on test doubles inside a temporary folder, then gives tests helpers for its
 * paths and for driving its form the way a user does. The constructor fills the program folder
 * first and the platform second, and only then creates the viewer. The dialogs and shell doubles
 * belong to the platform, but raw pointers to them are kept so tests can script answers and read
 * the recorded calls.
 */
#include "testviewer.h"

#include "logviewer/richtextbox.h"
#include "platform/codec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    // Hidden files are copied too; folders are only made for the files they hold, so an empty
    // fixture folder is not copied.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // Example: from "/d/three" and src "/d/three/logs/a.txt" give to + "/logs/a.txt".
        const QString dst = to + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).path());
        QFile::copy(src, dst);
    }
}

}  // namespace

TestViewer::TestViewer(const QString &fixture)
{
    if (fixture.isEmpty())
        QDir().mkpath(app("logs"));
    else
        copyTree(qEnvironmentVariable("TAVIX_TEST_DATA") + '/' + fixture, app());
    QDir().mkpath(profile());

    plat = std::make_unique<platform::Platform>();
    plat->programFolder = app();
    plat->env = platform::Environment({{"USERPROFILE", profile()}});
    plat->clock = std::make_unique<platform::FakeClock>();
    auto d = std::make_unique<platform::ScriptedDialogs>();
    // The pointer is taken before the move, because d is null afterwards.
    dialogs = d.get();
    plat->dialogs = std::move(d);
    auto s = std::make_unique<platform::RecordingShell>();
    shell = s.get();
    plat->shell = std::move(s);
    plat->lockFolder = dir.filePath("lock");
    viewer = std::make_unique<logviewer::LogViewer>(*plat);
}

TestViewer::~TestViewer() = default;

QString TestViewer::app(const QString &relative) const
{
    return relative.isEmpty() ? dir.filePath("app") : dir.filePath("app/" + relative);
}

QString TestViewer::logs(const QString &fileName) const
{
    return fileName.isEmpty() ? app("logs") : app("logs/" + fileName);
}

QString TestViewer::profile() const
{
    return dir.filePath("home/ann");
}

void TestViewer::writeLog(const QString &fileName, const QStringList &lines) const
{
    QFile f(logs(fileName));
    // On failure QVERIFY returns from this function, so no lines are written.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString &line : lines)
        f.write(platform::cp1252::encode(line) + "\r\n");
}

QStringList TestViewer::rowDates() const
{
    QStringList out;
    for (int i = 0; i < form().rowCount(); ++i)
        out << form().ListView1->topLevelItem(i)->text(2);
    return out;
}

void TestViewer::clickRow(int row) const
{
    QTreeWidget *list = form().ListView1;
    QTreeWidgetItem *item = list->topLevelItem(row);
    QVERIFY(item);
    const QRect r = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

void TestViewer::type(const QString &text) const
{
    form().Text2->setFocus();
    QTest::keyClicks(form().Text2, text);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
