// The staff's window through a gathering: 20,000 generated workbooks and their key typed into
// the window as a teacher would, "Recopilar" pressed, and the window's event loop watched the
// whole time by a timer that should fire every 5 ms. The longest gap between two firings is
// the longest the window stood frozen.
//   bench_personal [LIBROS=20000]
// The workbooks are generated once into the system's temporary folder and reused.
#include "Claves.h"
#include "ContenidoDemo.h"
#include "LibrosDemo.h"
#include "Recopilacion.h"
#include "VentanaPersonal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The field a label names, as a person finds it.
QLineEdit *campoDe(QWidget &v, const QString &etiqueta)
{
    for (QLabel *l : v.findChildren<QLabel *>()) {
        if (l->text() == etiqueta)
            return qobject_cast<QLineEdit *>(l->buddy());
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    prepararProcesoDeRecopilacion(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps its fields between runs: a folder of its own, not the staff's.
    QTemporaryDir preferencias;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(preferencias.path()));
    QApplication app(argc, argv);
    const int libros = argc > 1 ? atoi(argv[1]) : 20000;
    const QString carpeta
        = QDir(QDir::tempPath()).filePath(QStringLiteral("estacion-libros-%1").arg(libros));
    const QString claves = carpeta + QStringLiteral(".claves.xlsx");
    if (!QFile::exists(QDir(carpeta).filePath(QStringLiteral(".completo")))) {
        if (!generarLibrosDemo(carpeta, clavesDemo(), libros, 2026).resultado.ok())
            return 1;
        QFile(QDir(carpeta).filePath(QStringLiteral(".completo"))).open(QIODevice::WriteOnly);
    }
    QTemporaryDir maestra, salida;
    if (!escribirClavesDemo(maestra.path(), claves).ok())
        return 1;

    VentanaPersonal v(QCoreApplication::applicationDirPath());
    v.show();
    QApplication::setActiveWindow(&v);
    if (!QTest::qWaitForWindowExposed(&v))
        return 1;
    (void)QTest::qWaitForWindowActive(&v, 2000); // without a window manager it never is
    // The gathering's page, by its letter.
    QTest::keyClick(&v, Qt::Key_O, Qt::AltModifier);
    QTest::qWait(250);
    v.findChild<QListWidget *>(QStringLiteral("Estaciones"))
        ->addItem(QDir::toNativeSeparators(carpeta));
    QLineEdit *campoClaves = campoDe(v, QStringLiteral("&Clave de respuestas"));
    QLineEdit *campoSalida = campoDe(v, QStringLiteral("Libro de &salida"));
    if (!campoClaves || !campoSalida)
        return 1;
    campoClaves->setText(claves);
    campoSalida->setText(QDir(salida.path()).filePath(QStringLiteral("resultados.xlsx")));

    // The loop's heartbeat: a timer of 5 ms, and the largest gap between two of its firings.
    QElapsedTimer latido;
    qint64 peor = 0;
    qint64 anterior = 0;
    int latidos = 0;
    QTimer reloj;
    reloj.setInterval(5);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        const qint64 ahora = latido.elapsed();
        peor = std::max(peor, ahora - anterior);
        anterior = ahora;
        ++latidos;
    });
    QPushButton *recopilar = nullptr;
    for (QPushButton *b : v.findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("&Recopilar"))
            recopilar = b;
    }
    if (!recopilar)
        return 1;
    latido.start();
    reloj.start();
    QElapsedTimer total;
    total.start();
    recopilar->click();
    if (!v.ocupada()) {
        std::fprintf(stderr, "la recopilación no empezó: %s\n",
            qPrintable(v.findChild<QLabel *>(QStringLiteral("ResumenRecopilar"))->text()));
        return 1;
    }
    if (!QTest::qWaitFor([&] { return !v.ocupada(); }, 3600 * 1000))
        return 1;
    QTest::qWait(200); // what the window does once the work is done counts too
    reloj.stop();
    const QString resumen = v.findChild<QLabel *>(QStringLiteral("ResumenRecopilar"))->text();
    std::printf("%s\n", qPrintable(resumen));
    std::printf("recopilación desde la ventana: %.1f s, %d latidos; la ventana quedó congelada "
                "a lo sumo %lld ms (objetivo <= 100)\n",
        total.elapsed() / 1000.0, latidos, peor);
    const bool cumple = peor <= 100;
    std::printf("%s\n", cumple ? "objetivo cumplido" : "OBJETIVO NO CUMPLIDO");
    return cumple ? 0 : 1;
}
