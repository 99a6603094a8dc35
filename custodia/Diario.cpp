#include "Diario.h"

#include "Disco.h"
#include "Entradas.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// A journal larger than this is no station's: at a few hundred bytes a seal, it would hold
// more than a hundred thousand saves.
constexpr qint64 kMaxBytesDiario = 64 * 1024 * 1024;

} // namespace

QString rutaDiario(const QString &carpetaEstacion)
{
    return QDir(carpetaEstacion).filePath(QStringLiteral(".diario-sellos"));
}

namespace {

// The seals of whole lines, both halves at once: each line is split where it lies and hashed,
// and kept as little as the checks need.
void leerLineas(const std::vector<QByteArrayView> &lineas, LecturaDiario *diario)
{
    std::vector<std::optional<CamposSello>> campos(lineas.size());
    std::vector<Huella> huellas(lineas.size());
    auto leer = [&](size_t desde, size_t hasta) {
        for (size_t i = desde; i < hasta; ++i) {
            campos[i] = camposDeSello(lineas[i]);
            if (campos[i])
                huellas[i] = huellaBinaria(lineas[i]);
        }
    };
    auto mitad = std::async(std::launch::async, leer, lineas.size() / 2, lineas.size());
    leer(0, lineas.size() / 2);
    mitad.get();
    for (size_t i = 0; i < lineas.size(); ++i) {
        const std::optional<CamposSello> &c = campos[i];
        if (!c) {
            ++diario->ilegibles;
            continue;
        }
        if (diario->lineas.empty())
            diario->estacion = c->estacion.toByteArray();
        else if (diario->otraEstacion.isEmpty() && c->estacion != diario->estacion)
            diario->otraEstacion = c->estacion.toByteArray();
        LineaDiario l;
        l.secuencia = c->secuencia;
        l.huella = huellas[i];
        l.sinPrevio = c->previo == "-";
        // Lowercase hex only, as the station writes it and as the chain names it.
        l.previoLegible = c->previo.size() == 2 * qsizetype(sizeof(Huella))
            && std::all_of(c->previo.begin(), c->previo.end(),
                [](char h) { return (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f'); })
            && sodium_hex2bin(l.previo.data(), l.previo.size(), c->previo.data(),
                   size_t(c->previo.size()), nullptr, nullptr, nullptr)
                == 0;
        l.desde = diario->filas.size();
        l.largo = int(c->archivoYFila.size());
        diario->filas.append(c->archivoYFila);
        if (diario->lineas.empty() || l.secuencia >= diario->lineas.back().secuencia)
            diario->ultima = lineas[i].toByteArray();
        diario->lineas.push_back(l);
    }
}

} // namespace

Resultado leerDiario(const QString &carpetaEstacion, LecturaDiario *diario, qint64 bloqueLeido)
{
    *diario = {};
    QFile archivo;
    const Resultado abierto = abrirArchivoOrdinario(archivo, rutaDiario(carpetaEstacion));
    if (abierto.causa == CausaFallo::ArchivoInexistente)
        return {};
    if (!abierto.ok())
        return abierto;
    if (archivo.size() > kMaxBytesDiario)
        return falloDisco(CausaFallo::ArchivoDemasiadoGrande,
            QStringLiteral("más de %1 bytes").arg(kMaxBytesDiario));
    // In blocks: the whole lines of each, and what is left of the last one goes on to the next.
    QByteArray resto;
    qint64 leidos = 0;
    for (;;) {
        QByteArray bloque = archivo.read(std::max<qint64>(bloqueLeido, 1));
        if (archivo.error() != QFileDevice::NoError)
            return falloDisco(CausaFallo::Lectura, archivo.errorString());
        leidos += bloque.size();
        if (leidos > kMaxBytesDiario)
            return falloDisco(CausaFallo::ArchivoDemasiadoGrande,
                QStringLiteral("más de %1 bytes").arg(kMaxBytesDiario));
        const bool fin = bloque.isEmpty();
        bloque.prepend(resto);
        // What follows the last line end is a line still being written, or cut short.
        const qsizetype corteFinal = bloque.lastIndexOf('\n');
        std::vector<QByteArrayView> lineas;
        for (qsizetype inicio = 0; inicio < corteFinal;) {
            const qsizetype corte = bloque.indexOf('\n', inicio);
            if (corte > inicio)
                lineas.emplace_back(bloque.constData() + inicio, corte - inicio);
            inicio = corte + 1;
        }
        leerLineas(lineas, diario);
        resto = bloque.mid(corteFinal + 1);
        if (fin)
            break;
    }
    if (!resto.isEmpty())
        ++diario->ilegibles;
    return {};
}

namespace {

// The last whole seal of the journal, read from its end: a station's journal only grows, and a
// save must not take longer the more saves came before it. `cortado` says the file ends in
// the middle of a line.
Resultado ultimoSello(const QString &carpeta, std::optional<Sello> *ultimo, bool *cortado)
{
    ultimo->reset();
    *cortado = false;
    QFile archivo(rutaDiario(carpeta));
    if (!archivo.exists())
        return {};
    if (const Resultado r = abrirArchivoOrdinario(archivo, rutaDiario(carpeta)); !r.ok())
        return r;
    const qint64 largo = archivo.size();
    for (qint64 tramo = 4096;; tramo *= 4) {
        const qint64 desde = std::max<qint64>(0, largo - tramo);
        if (!archivo.seek(desde))
            return falloDisco(CausaFallo::Lectura, archivo.errorString());
        const QByteArray bytes = archivo.read(largo - desde);
        if (bytes.size() != largo - desde)
            return falloDisco(CausaFallo::Lectura, archivo.errorString());
        *cortado = !bytes.isEmpty() && !bytes.endsWith('\n');
        QList<QByteArray> lineas = bytes.split('\n');
        lineas.removeLast(); // after the last line end: empty, or a line cut short
        // The first piece may be the end of a line that began before this stretch.
        for (qsizetype i = lineas.size() - 1; i >= (desde > 0 ? 1 : 0); --i) {
            if (auto sello = Sello::deLinea(QByteArrayView(lineas[i]))) {
                *ultimo = std::move(sello);
                return {};
            }
        }
        if (desde == 0)
            return {};
    }
}

} // namespace

std::unique_ptr<SelladorEstacion> SelladorEstacion::cargar(
    const QString &carpetaEstacion, Resultado *motivo)
{
    *motivo = {};
    if (!iniciarFirmas()) {
        *motivo = falloCustodia(CausaFallo::FirmaImposible);
        return nullptr;
    }
    std::unique_ptr<SelladorEstacion> s(new SelladorEstacion);
    s->m_carpeta = carpetaEstacion;
    *motivo = leerLlavePrivada(carpetaEstacion, &s->m_identidad, &s->m_privada);
    if (!motivo->ok() || s->m_privada.isEmpty())
        return nullptr;
    return s;
}

SelladorEstacion::~SelladorEstacion()
{
    sodium_memzero(m_privada.data(), size_t(m_privada.size()));
}

Resultado SelladorEstacion::sellar(
    const QString &archivo, int fila, const CeldasFila &celdas, QString *propiedad, QString *sello)
{
    // One seal at a time, so that no two take the same place in the chain: the station holds
    // its folder alone (one station per folder), and its threads take turns here.
    const std::lock_guard<std::mutex> turno(m_turno);
    std::optional<Sello> ultimo;
    bool cortado = false;
    if (const Resultado r = ultimoSello(m_carpeta, &ultimo, &cortado); !r.ok())
        return r;
    Sello s;
    s.estacion = m_identidad.nombre;
    s.secuencia = ultimo ? ultimo->secuencia + 1 : 1;
    s.fecha = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    s.archivo = archivo;
    s.fila = fila;
    s.huellaFila = huellaDeFila(celdas);
    s.previo = ultimo ? ultimo->huella() : QByteArray("-");
    const QByteArray mensaje = s.mensaje();
    QByteArray firma(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(firma.data()), nullptr,
        reinterpret_cast<const unsigned char *>(mensaje.constData()), quint64(mensaje.size()),
        reinterpret_cast<const unsigned char *>(m_privada.constData()));
    s.firma = firma.toBase64();
    // A line cut short by a kill is closed first, so that this one stands whole on its own.
    const QString linea = s.linea();
    QByteArray bytes = linea.toUtf8() + '\n';
    if (cortado)
        bytes.prepend('\n');
    if (const Resultado r = DiscoLocal().agregarAlFinal(rutaDiario(m_carpeta), bytes); !r.ok())
        return r.conDetalle(
            QStringLiteral("no se puede escribir el diario de sellos: %1").arg(r.detalle));
    *propiedad = propiedadDelSello(fila);
    *sello = linea;
    return {};
}
