// The yardstick of the start-up benchmark: what a bare Qt window does with the same data. A
// window of Halyx's size lists the folders of a mods folder with the first bytes of each
// folder's mod descriptor, and writes the same trace lines as Halyx with HALYX_STARTUP_TRACE.
//
//   halyx_bare_window <mods folder>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Trace final : public QObject {
public:
    explicit Trace(QTableWidget& table) : QObject(&table), table_(table) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && !mapped_ && table_.windowHandle()->isExposed()) {
            mapped_ = true;
            std::printf("halyx-trace mapped %lld\n", static_cast<long long>(nowNs()));
        }
        if ((event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest) && mapped_) {
            const int rows = visibleRows();
            if (rows != lastRows_) {
                lastRows_ = rows;
                // A table fills its view in the frame its rows arrive.
                std::printf("halyx-trace frame %lld rows=%d full=%d\n", static_cast<long long>(nowNs()), rows,
                            rows > 0 ? 1 : 0);
            }
        }
        std::fflush(stdout);
        return false;
    }

private:
    int visibleRows() const {
        if (table_.rowCount() == 0) return 0;
        const int first = table_.rowAt(0);
        int last = table_.rowAt(table_.viewport()->height() - 1);
        if (last < 0) last = table_.rowCount() - 1;
        return first < 0 ? 0 : last - first + 1;
    }

    QTableWidget& table_;
    bool mapped_ = false;
    int lastRows_ = 0;
};

void fillTable(QTableWidget& table, const QString& modsFolder) {
    const QDir mods(modsFolder);
    const QStringList folders = mods.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    table.setRowCount(int(folders.size()));
    for (int row = 0; row < folders.size(); ++row) {
        const QDir folder(mods.filePath(folders.at(row)));
        QByteArray head;
        for (const char* name : {"mod_info.json", "mod_info.json.disabled"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            if (file.open(QIODevice::ReadOnly)) {
                head = file.read(80).simplified();
                break;
            }
        }
        table.setItem(row, 0, new QTableWidgetItem(folders.at(row)));
        table.setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(head)));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QString modsFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QTableWidget table(0, 2);
    table.setWindowTitle(QStringLiteral("Bare window"));
    table.setHorizontalHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Descriptor")});
    table.horizontalHeader()->setStretchLastSection(true);
    table.setColumnWidth(0, 320);
    // Halyx's window on a first start.
    table.setGeometry(10, 10, 1050, 800);
    auto* trace = new Trace(table);
    table.show();
    table.installEventFilter(trace);
    table.windowHandle()->installEventFilter(trace);
    QTimer::singleShot(0, &table, [&table, modsFolder] { fillTable(table, modsFolder); });
    return QApplication::exec();
}
