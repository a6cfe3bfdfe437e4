// Choosing the working database: a file of the folder, a file elsewhere or
// a PostgreSQL database, remembered in config.ini without a password, and
// the log-in dialog's way through a server that refuses or is away.

#include "app/configini.h"
#include "app/frmacceso.h"
#include "app/paths.h"
#include "core/consolecontext.h"
#include "store/datamodule.h"
#include "store/engine.h"
#include "store/sql.h"
#include "support/scriptedui.h"
#include "support/testdb.h"
#include "support/testserver.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

struct LoginDialog {
    explicit LoginDialog(TestHome& home) {
        context.data = &data;
        context.regional = Regional::spanishSpain();
        dialog = std::make_unique<TFrmAcceso>(context, app::Paths(home.home()), TFrmAcceso::Mode::Startup);
    }
    TDataModule1 data;
    ConsoleContext context;
    std::unique_ptr<TFrmAcceso> dialog;
};

QString iniValue(const TestHome& home, const QString& key) {
    return QSettings(home.configIni(), QSettings::IniFormat).value(key).toString();
}

} // namespace

class TestDatabaseChoice : public QObject {
    Q_OBJECT
private slots:
    void rememberedWithoutPassword_data();
    void rememberedWithoutPassword();
    void serverDatabaseOpensAtLogIn();
    void wrongPasswordAsksForIt();
    void serverAwayOffersRetry();
};

void TestDatabaseChoice::rememberedWithoutPassword_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("id");       // [Empresa] ID afterwards
    QTest::addColumn<QString>("database"); // [Base] Database afterwards
    QTest::addColumn<QString>("password"); // kept for this run only
    QTest::newRow("file of the folder")
        << QStringLiteral("~/database/otra.mdb") << QStringLiteral("otra.mdb") << QString() << QString();
    QTest::newRow("file elsewhere") << QStringLiteral("~/fuera/cafe.db") << QStringLiteral("ciber.mdb")
                                    << QStringLiteral("~/fuera/cafe.db") << QString();
    QTest::newRow("server with password")
        << QStringLiteral("postgresql://caja:s3cr%40to@servidor:5433/cafe?sslmode=require")
        << QStringLiteral("ciber.mdb")
        << QStringLiteral("postgresql://caja@servidor:5433/cafe?sslmode=require")
        << QStringLiteral("s3cr@to");
    QTest::newRow("password among the parameters")
        << QStringLiteral("postgresql:///cafe?host=/run/pg&password=x%26y&user=caja")
        << QStringLiteral("ciber.mdb") << QStringLiteral("postgresql:///cafe?host=/run/pg&user=caja")
        << QStringLiteral("x&y");
}

void TestDatabaseChoice::rememberedWithoutPassword() {
    QFETCH(QString, given);
    QFETCH(QString, id);
    QFETCH(QString, database);
    QFETCH(QString, password);
    TestHome home;
    // "~" stands for the test's home.
    given.replace(QLatin1Char('~'), home.home());
    database.replace(QLatin1Char('~'), home.home());
    const app::ConfigIni config(home.configIni());
    // A server chosen before: a file given now takes its place.
    QVERIFY(config.writeDatabaseId(QStringLiteral("postgresql://antes@/vieja")));
    const Result<QString> chosen = config.useDatabase(given, home.databaseFolder());
    QVERIFY2(chosen, qPrintable(chosen.error()));
    QCOMPARE(chosen.value(), password);
    QCOMPARE(config.databaseId(), database.isEmpty() ? id : database);
    QCOMPARE(iniValue(home, QStringLiteral("Base/Database")), database);
    if (database.isEmpty())
        QCOMPARE(iniValue(home, QStringLiteral("Empresa/ID")), id);
    QFile ini(home.configIni());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    if (!password.isEmpty())
        QVERIFY(!ini.readAll().contains(password.toUtf8()));
}

void TestDatabaseChoice::serverDatabaseOpensAtLogIn() {
    TestHome home;
    home.createDatabase(QStringLiteral("ciber.mdb"), true);
    QVERIFY(app::ConfigIni(home.configIni()).writeDatabaseId(home.where()));
    ScriptedUi ui;
    LoginDialog f(home);
    QVERIFY(f.dialog->begin());
    QCOMPARE(f.dialog->currentPage(), TFrmAcceso::Page::Login);
    QCOMPARE(f.context.workingDatabase, home.where());
    QCOMPARE(f.data.isServer(), testserver::onServer());
    QCOMPARE(f.dialog->operatorNames(), QStringList({QStringLiteral("CAJA"), QStringLiteral("ADMIN")}));
    // ADMIN's tools name the database that is open.
    f.dialog->findChild<QListWidget*>(QStringLiteral("operatorList"))->setCurrentRow(1);
    f.dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
    QCOMPARE(f.dialog->currentPage(), TFrmAcceso::Page::Tools);
    QCOMPARE(f.dialog->toolsFiles().value(0), home.where());
    QVERIFY(ui.messages().isEmpty());
}

void TestDatabaseChoice::wrongPasswordAsksForIt() {
    if (!testserver::onServer())
        return; // a file has no password to ask for
    TestHome home;
    home.createDatabase(QStringLiteral("ciber.mdb"), true);
    // A role of its own that logs in with a password, as a café's would.
    const QString role = QStringLiteral("caja%1").arg(QCoreApplication::applicationPid());
    {
        TDataModule1 admin;
        QVERIFY(admin.open(testserver::adminUri()));
        store::run(admin.db(), QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD 'buena'").arg(role));
    }
    const QString uri = home.where().replace(QStringLiteral("//quintor@"), QStringLiteral("//%1@").arg(role));
    QVERIFY(app::ConfigIni(home.configIni()).writeDatabaseId(uri));
    ScriptedUi ui;
    ui.onNextDialog([](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("mala"));
        return int(QDialog::Accepted);
    });
    ui.onNextDialog([](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("buena"));
        return int(QDialog::Accepted);
    });
    LoginDialog f(home);
    QVERIFY(f.dialog->begin());
    QCOMPARE(f.dialog->currentPage(), TFrmAcceso::Page::Login);
    // No password, then a wrong one: each said, and asked for again.
    QCOMPARE(ui.dialogNames(), QStringList({QStringLiteral("TFrmPassBD"), QStringLiteral("TFrmPassBD")}));
    QCOMPARE(ui.messages().size(), 2);
    QCOMPARE(f.context.databasePassword, QStringLiteral("buena"));
    f.data.close();
    TDataModule1 admin;
    QVERIFY(admin.open(testserver::adminUri()));
    store::run(admin.db(),
               QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(store::serverDatabaseName(uri)));
    store::run(admin.db(), QStringLiteral("DROP ROLE %1").arg(role));
}

void TestDatabaseChoice::serverAwayOffersRetry() {
    // No server listens in an empty folder: retried once, then given up.
    TestHome home;
    const QString uri = QStringLiteral("postgresql://quintor@/cafe?host=%1").arg(home.home());
    QVERIFY(app::ConfigIni(home.configIni()).writeDatabaseId(uri));
    ScriptedUi ui;
    ui.answerNext(ui::Answer::Ok);
    ui.answerNext(ui::Answer::Cancel);
    LoginDialog f(home);
    QVERIFY(!f.dialog->begin());
    QVERIFY(f.dialog->programMustEnd());
    QCOMPARE(ui.messages().size(), 2);
    QCOMPARE(ui.messages().at(1).buttons, ui::Buttons::OkCancel);
    QVERIFY(ui.messages().at(0).text.contains(uri));
    QVERIFY(ui.dialogNames().isEmpty());
}

QTEST_MAIN(TestDatabaseChoice)
#include "tst_databasechoice.moc"
