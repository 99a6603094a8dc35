// A province's exam day: sealed workbooks of made-up students collected with their key and the
// register of their station (every seal verified, scored, analysed), timed with the processor
// time of all threads against the wall clock and the peak of resident memory; beside it, in the
// same run, merely reading the same bytes and a plain openpyxl merge of a sample of them.
//   bench_recopilacion [LIBROS=100000] [MUESTRA_OPENPYXL=2000] [--con-y-sin]
// The workbooks are generated once into the system's temporary folder and reused by later runs;
// --con-y-sin also gathers them three times without and with the register, in turns.
#include "Claves.h"
#include "ContenidoDemo.h"
#include "Diario.h"
#include "LibrosDemo.h"
#include "Llaves.h"
#include "Procesos.h"
#include "Recopilacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const kFusionOpenpyxl = R"(
import sys, time, glob, openpyxl
libros = sorted(glob.glob(sys.argv[1] + '/Apl Examen - *.xlsx'))[:int(sys.argv[2])]
inicio = time.monotonic()
salida = openpyxl.Workbook(); hoja = salida.active; hoja.title = 'Resultados'
for ruta in libros:
    ws = openpyxl.load_workbook(ruta)['Reporte']
    for fila in ws.iter_rows(min_row=1, max_row=2, max_col=32, values_only=True):
        if any(v is not None for v in fila):
            hoja.append(list(fila) + [ruta.rsplit('/', 1)[-1]])
salida.save(sys.argv[3])
print(len(libros), time.monotonic() - inicio)
)";
// The workbooks, sealed by a station prepared for it, and the register that knows it: made
// once into the system's temporary folder and reused. False when they could not be made.
bool prepararSellados(int libros, const Claves &claves, QString *carpeta, QString *registro)
{
    *carpeta = QDir(QDir::tempPath())
                   .filePath(QStringLiteral("estacion-libros-sellados-%1").arg(libros));
    *registro = *carpeta + QStringLiteral(".registro.txt");
    const QString marca = QDir(*carpeta).filePath(QStringLiteral(".completo"));
    if (QFile::exists(marca))
        return true;
    // The station's private key is needed only while the workbooks are made.
    QTemporaryDir datos;
    qputenv("XDG_DATA_HOME", QFile::encodeName(datos.path()));
    QDir(*carpeta).removeRecursively();
    QFile::remove(*registro);
    QDir().mkpath(*carpeta);
    Resultado motivo;
    if (!prepararLlaves(*carpeta, QStringLiteral("Medición"), *registro).ok())
        return false;
    const auto sellador = SelladorEstacion::cargar(*carpeta, &motivo);
    QElapsedTimer reloj;
    reloj.start();
    const ResultadoLibrosDemo r = generarLibrosDemo(*carpeta, claves, libros, 2026, sellador.get());
    if (!sellador || !r.resultado.ok()) {
        std::fprintf(stderr, "error: %s\n", qPrintable(r.resultado.texto()));
        return false;
    }
    QFile(marca).open(QIODevice::WriteOnly);
    std::printf("%d libros sellados generados en %s en %.1f s (vuelva a ejecutar: el pico de "
                "memoria de esta vuelta incluye la generación)\n",
        r.libros, qPrintable(*carpeta), reloj.elapsed() / 1000.0);
    return true;
}

// The cost of the register alone: the same folder gathered without and with it, three times
// each in turns, so that a busier stretch of the machine costs both alike.
void compararRegistro(
    const QString &carpeta, const RegistroEstaciones &estaciones, const Claves &claves)
{
    QTemporaryDir salida;
    std::vector<double> segundos[2];
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        for (int conRegistro : { 0, 1 }) {
            QElapsedTimer reloj;
            reloj.start();
            const InformeRecopilacion informe
                = recopilarResultados(salida.filePath(QStringLiteral("sellados.xlsx")), { carpeta },
                    {}, &claves, {}, nullptr, conRegistro ? &estaciones : nullptr);
            segundos[conRegistro].push_back(reloj.elapsed() / 1000.0);
        }
    }
    for (auto &s : segundos)
        std::sort(s.begin(), s.end());
    std::printf("sin y con --estaciones (medianas de 3): %.1f s y %.1f s (%+.1f %%; objetivo <= "
                "+10 %%)\n",
        segundos[0][1], segundos[1][1], 100.0 * (segundos[1][1] / segundos[0][1] - 1));
}

// Merely reading every workbook's bytes, as the collector's first step does: the floor.
double segundosDeSoloLeer(const QString &carpeta)
{
    QElapsedTimer lectura;
    lectura.start();
    qint64 bytes = 0;
    int leidos = 0;
    for (QDirIterator it(carpeta, { QStringLiteral("Apl Examen - *.xlsx") }, QDir::Files);
         it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) {
            bytes += f.readAll().size();
            ++leidos;
        }
    }
    const double segundos = lectura.elapsed() / 1000.0;
    std::printf("solo leer los bytes de los %d libros (%.0f MiB): %.2f s\n", leidos,
        bytes / 1048576.0, segundos);
    return segundos;
}

// Milliseconds a workbook of an openpyxl merge of the first `muestra` workbooks; 0 on failure.
double msPorLibroOpenpyxl(const QString &carpeta, int muestra, const QString &salida)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QLatin1String(kFusionOpenpyxl), carpeta, QString::number(muestra),
            salida });
    if (!python.waitForFinished(3600 * 1000) || python.exitCode() != 0) {
        std::fprintf(stderr, "openpyxl: %s\n", python.readAllStandardError().constData());
        return 0;
    }
    const QList<QByteArray> medida = python.readAllStandardOutput().trimmed().split(' ');
    return 1000.0 * medida.value(1).toDouble() / std::max(1.0, medida.value(0).toDouble());
}

} // namespace

int main(int argc, char **argv)
{
    prepararProcesoDeRecopilacion();
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool conYSin = args.removeAll(QStringLiteral("--con-y-sin")) > 0;
    const int libros = args.value(0, QStringLiteral("100000")).toInt();
    const int muestra = args.value(1, QStringLiteral("2000")).toInt();
    const Claves claves = clavesDemo();
    QString carpeta, rutaRegistro;
    RegistroEstaciones estaciones;
    if (!prepararSellados(libros, claves, &carpeta, &rutaRegistro)
        || !RegistroEstaciones::leer(rutaRegistro, &estaciones).ok())
        return 1;

    // The run the staff make: the key and the register, every seal verified.
    QTemporaryDir salida;
    const qint64 pid = QCoreApplication::applicationPid();
    const qint64 procesadorAntes = tiempoDeProcesadorMs(pid);
    QElapsedTimer reloj;
    reloj.start();
    const InformeRecopilacion r
        = recopilarResultados(salida.filePath(QStringLiteral("resultados.xlsx")), { carpeta }, {},
            &claves, {}, nullptr, &estaciones);
    const double segundos = reloj.elapsed() / 1000.0;
    const double nucleos = (tiempoDeProcesadorMs(pid) - procesadorAntes) / 1000.0 / segundos;
    if (!r.resultado.ok()) {
        std::fprintf(stderr, "error: %s\n", qPrintable(r.resultado.detalle));
        return 1;
    }
    const double picoMiB = picoDeMemoriaKiB() / 1024.0;
    const double picoObjetivo = 64 + 200.0 * r.libros / 1048576.0;
    std::printf("recopilación con claves y registro: %d libros, %d filas verificadas y "
                "puntuadas, %.2f s (%.3f ms por libro); procesador/reloj %.2f; pico de memoria "
                "%.0f MiB (objetivo <= %.0f)\n",
        r.libros, r.verificadas, segundos, 1000.0 * segundos / r.libros, nucleos, picoMiB,
        picoObjetivo);
    for (const auto &[fase, s] : r.fases)
        std::printf("  %s: %.2f s\n", qPrintable(fase), s);

    const double razonLectura = segundos / std::max(segundosDeSoloLeer(carpeta), 0.001);
    const double msOpenpyxl
        = msPorLibroOpenpyxl(carpeta, muestra, salida.filePath(QStringLiteral("openpyxl.xlsx")));
    const double razonOpenpyxl = msOpenpyxl / (1000.0 * segundos / r.libros);
    std::printf("openpyxl, solo la fusión de %d libros: %.3f ms por libro\n", muestra, msOpenpyxl);
    std::printf("razones: %.1f veces openpyxl (objetivo >= 25), %.1f veces solo leer (objetivo "
                "<= 5)\n",
        razonOpenpyxl, razonLectura);
    if (conYSin)
        compararRegistro(carpeta, estaciones, claves);
    const bool cumple = segundos <= 15 && razonOpenpyxl >= 25 && razonLectura <= 5 && nucleos >= 1.8
        && picoMiB <= picoObjetivo;
    std::printf("%s\n", cumple ? "objetivos cumplidos" : "OBJETIVOS NO CUMPLIDOS");
    return cumple ? 0 : 1;
}
