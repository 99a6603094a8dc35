#include "EscritorContinuo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

namespace {

// A sheet's XML goes to the deflate in pieces of this size; a few pieces of each sheet are in
// flight at once, so memory stays at a few MiB however long the sheet.
constexpr qsizetype kTrozo = 1 << 20;
constexpr int kTrozosEnCurso = 4;
// Deflate looks back this far: each piece starts with the end of the one before it as its
// dictionary, so cutting the sheet into pieces costs almost nothing in size.
constexpr qsizetype kVentana = 32 * 1024;

struct Trozo {
    QByteArray datos;
    QByteArray diccionario;
    bool ultimo = false;
};

struct Desinflado {
    QByteArray bytes;
    quint32 crc = 0;
    qint64 largo = 0;
    bool ok = false;
};

const Bytef *bytesDe(const QByteArray &b)
{
    return reinterpret_cast<const Bytef *>(b.constData());
}

// Inflates `d` again as the reader will and compares it with what was deflated.
bool seInflaIgual(const Trozo &t, const QByteArray &d)
{
    z_stream z {};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    bool ok = t.diccionario.isEmpty()
        || inflateSetDictionary(&z, bytesDe(t.diccionario), uInt(t.diccionario.size())) == Z_OK;
    QByteArray vuelta(t.datos.size() + 1, Qt::Uninitialized);
    z.next_in = const_cast<Bytef *>(bytesDe(d));
    z.avail_in = uInt(d.size());
    z.next_out = reinterpret_cast<Bytef *>(vuelta.data());
    z.avail_out = uInt(vuelta.size());
    const int r = ok ? inflate(&z, Z_SYNC_FLUSH) : Z_DATA_ERROR;
    ok = (t.ultimo ? r == Z_STREAM_END : r == Z_OK || r == Z_BUF_ERROR) && z.avail_in == 0
        && qsizetype(z.total_out) == t.datos.size()
        && std::memcmp(vuelta.constData(), t.datos.constData(), size_t(t.datos.size())) == 0;
    inflateEnd(&z);
    return ok;
}

// One piece of a part as raw deflate: a piece ends on a byte (a sync flush) so that the
// pieces join into one stream; only the last one ends it.
Desinflado desinflar(const Trozo &t, int nivel)
{
    Desinflado r;
    z_stream z {};
    if (deflateInit2(&z, nivel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return r;
    bool ok = t.diccionario.isEmpty()
        || deflateSetDictionary(&z, bytesDe(t.diccionario), uInt(t.diccionario.size())) == Z_OK;
    r.bytes.resize(qsizetype(deflateBound(&z, uLong(t.datos.size()))) + 64);
    z.next_in = const_cast<Bytef *>(bytesDe(t.datos));
    z.avail_in = uInt(t.datos.size());
    z.next_out = reinterpret_cast<Bytef *>(r.bytes.data());
    z.avail_out = uInt(r.bytes.size());
    const int fin = ok ? deflate(&z, t.ultimo ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    ok = (t.ultimo ? fin == Z_STREAM_END : fin == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
    // Kept until written, a few at a time: only what the piece takes, not its bound.
    r.bytes = QByteArray(r.bytes.constData(), qsizetype(z.total_out));
    deflateEnd(&z);
    r.crc = quint32(crc32(0, bytesDe(t.datos), uInt(t.datos.size())));
    r.largo = t.datos.size();
    r.ok = ok && seInflaIgual(t, r.bytes);
    return r;
}

// The letters of a column, made once for the columns a collection uses.
QByteArray letrasDeColumna(int columna)
{
    static const std::vector<QByteArray> primeras = [] {
        std::vector<QByteArray> r;
        for (int c = 0; c <= 64; ++c)
            r.push_back(c ? nombreColumna(c).toLatin1() : QByteArray());
        return r;
    }();
    return columna < int(primeras.size()) ? primeras[size_t(columna)]
                                          : nombreColumna(columna).toLatin1();
}

void agregarNumero(QByteArray &xml, double n)
{
    char b[32];
    const auto [fin, error] = std::to_chars(b, b + sizeof b, n);
    xml.append(b, fin - b);
}

void agregarEntero(QByteArray &xml, qint64 n)
{
    char b[24];
    const auto [fin, error] = std::to_chars(b, b + sizeof b, n);
    xml.append(b, fin - b);
}

// "<c", with the cell's reference when it does not follow the one before.
void abrirCelda(QByteArray &xml, const QByteArray &letras, int fila, bool seguida)
{
    xml.append("<c");
    if (seguida)
        return;
    xml.append(" r=\"").append(letras);
    agregarEntero(xml, fila);
    xml.append('"');
}

// Text content in UTF-8, with what XML would not give back as it was escaped.
void agregarEscapado(QByteArray &xml, const char *t, qsizetype n)
{
    qsizetype desde = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char *sustituto = nullptr;
        switch (t[i]) {
        case '&':
            sustituto = "&amp;";
            break;
        case '<':
            sustituto = "&lt;";
            break;
        case '>':
            sustituto = "&gt;";
            break;
        case '\r': // a bare carriage return would come back as a line feed
            sustituto = "&#13;";
            break;
        default:
            continue;
        }
        xml.append(t + desde, i - desde).append(sustituto);
        desde = i + 1;
    }
    xml.append(t + desde, n - desde);
}

bool preservarEspacios(const QString &t)
{
    return t.front().isSpace() || t.back().isSpace() || t.contains(QLatin1Char('\n'))
        || t.contains(QLatin1Char('\t'));
}

void poner16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void poner32(QByteArray &b, quint32 v)
{
    poner16(b, v & 0xFFFF);
    poner16(b, v >> 16);
}
void poner64(QByteArray &b, quint64 v)
{
    poner32(b, quint32(v & 0xFFFFFFFFu));
    poner32(b, quint32(v >> 32));
}

// One part of the package as it goes into the file.
struct Parte {
    QByteArray nombre;
    quint32 crc = 0;
    qint64 largo = 0;
    QByteArray enMemoria; // its deflated bytes, or
    QTemporaryFile *volcado = nullptr; // where they were spooled
    qint64 comprimido = 0;
    qint64 desplazamiento = 0;
};

// A part's local header; `z64` gives it the large-archive sizes.
QByteArray cabeceraLocal(const Parte &p, bool z64)
{
    QByteArray c;
    poner32(c, 0x04034b50);
    poner16(c, z64 ? 45 : 20);
    poner16(c, 0); // flags
    poner16(c, 8); // deflate
    poner16(c, 0); // 00:00
    poner16(c, 0x21); // 1980-01-01
    poner32(c, p.crc);
    poner32(c, z64 ? 0xFFFFFFFFu : quint32(p.comprimido));
    poner32(c, z64 ? 0xFFFFFFFFu : quint32(p.largo));
    poner16(c, quint32(p.nombre.size()));
    poner16(c, z64 ? 20 : 0);
    c += p.nombre;
    if (z64) {
        poner16(c, 0x0001);
        poner16(c, 16);
        poner64(c, quint64(p.largo));
        poner64(c, quint64(p.comprimido));
    }
    return c;
}

// A part's entry in the central directory.
void agregarAlDirectorio(QByteArray &d, const Parte &p, bool z64)
{
    poner32(d, 0x02014b50);
    poner16(d, 45);
    poner16(d, z64 ? 45 : 20);
    poner16(d, 0);
    poner16(d, 8);
    poner16(d, 0);
    poner16(d, 0x21);
    poner32(d, p.crc);
    poner32(d, z64 ? 0xFFFFFFFFu : quint32(p.comprimido));
    poner32(d, z64 ? 0xFFFFFFFFu : quint32(p.largo));
    poner16(d, quint32(p.nombre.size()));
    poner16(d, z64 ? 28 : 0);
    poner16(d, 0); // comment
    poner16(d, 0); // disk
    poner16(d, 0); // internal attributes
    poner32(d, 0); // external attributes
    poner32(d, z64 ? 0xFFFFFFFFu : quint32(p.desplazamiento));
    d += p.nombre;
    if (z64) {
        poner16(d, 0x0001);
        poner16(d, 24);
        poner64(d, quint64(p.largo));
        poner64(d, quint64(p.comprimido));
        poner64(d, quint64(p.desplazamiento));
    }
}

// The end of the central directory, with the large-archive records before it when `z64`.
QByteArray finDelDirectorio(quint64 partes, qint64 inicio, qint64 largo, bool z64)
{
    QByteArray cola;
    if (z64) {
        poner32(cola, 0x06064b50);
        poner64(cola, 44);
        poner16(cola, 45);
        poner16(cola, 45);
        poner32(cola, 0);
        poner32(cola, 0);
        poner64(cola, partes);
        poner64(cola, partes);
        poner64(cola, quint64(largo));
        poner64(cola, quint64(inicio));
        poner32(cola, 0x07064b50);
        poner32(cola, 0);
        poner64(cola, quint64(inicio + largo));
        poner32(cola, 1);
    }
    poner32(cola, 0x06054b50);
    poner32(cola, 0); // this disk, the directory's disk
    poner16(cola, quint32(partes));
    poner16(cola, quint32(partes));
    poner32(cola, z64 ? 0xFFFFFFFFu : quint32(largo));
    poner32(cola, z64 ? 0xFFFFFFFFu : quint32(inicio));
    poner16(cola, 0);
    return cola;
}

const char *const kEncabezadoXml
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char *const kEspacioHoja = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const kEspacioRelaciones
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray escapadoEnAtributo(const QString &t)
{
    QByteArray r;
    const QByteArray u = t.toUtf8();
    agregarEscapado(r, u.constData(), u.size());
    return r.replace('"', "&quot;");
}

} // namespace

struct EscritorContinuo::Privado {
    struct Hoja {
        QString nombre;
        int filas = 0;
        QByteArray pendiente;
        QByteArray diccionario;
        std::deque<QFuture<Desinflado>> enCurso;
        std::unique_ptr<QTemporaryFile> volcado;
        quint32 crc = 0;
        qint64 largo = 0;
        qint64 comprimido = 0;
    };

    // A sheet as the caller sees it: the parts it fills one after another.
    struct Continua {
        std::vector<int> partes;
        QList<Celda> primeraFila;
    };

    QString ruta;
    Opciones opciones;
    std::vector<Hoja> hojas;
    std::vector<Continua> continuas;
    std::vector<int> orden; // the sheets as the tabs show them
    QThreadPool pool;
    Resultado error;
    QStringEncoder utf8 { QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
    QByteArray texto;
    QByteArray huella;
    qint64 escritos = 0;
    bool cerrado = false;

    void fallar(const Resultado &r)
    {
        if (error.ok())
            error = r;
    }
    void entregar(Hoja &h, bool ultimo);
    void recoger(Hoja &h);
    bool celda(QByteArray &xml, int fila, int columna, bool seguida, const Celda &c);
    int nuevaHoja(const QString &nombre, int despues);
    Lugar escribirFila(int parte, const QList<Celda> &celdas);
    Resultado escribirPaquete();
    QByteArray partesFijas(std::vector<Parte> &partes) const;
    bool copiarVolcado(
        const Parte &p, const std::function<void(const QByteArray &)> &escribir) const;
};

void EscritorContinuo::Privado::entregar(Hoja &h, bool ultimo)
{
    Trozo t { std::move(h.pendiente), h.diccionario, ultimo };
    h.pendiente = QByteArray();
    h.pendiente.reserve(kTrozo + 64 * 1024);
    h.diccionario = t.datos.size() >= kVentana ? t.datos.right(kVentana)
                                               : (h.diccionario + t.datos).right(kVentana);
    const int nivel = opciones.nivel;
    h.enCurso.push_back(
        QtConcurrent::run(&pool, [t = std::move(t), nivel] { return desinflar(t, nivel); }));
    while (h.enCurso.size() > (ultimo ? 0u : size_t(kTrozosEnCurso)))
        recoger(h);
}

void EscritorContinuo::Privado::recoger(Hoja &h)
{
    const Desinflado r = h.enCurso.front().result();
    h.enCurso.pop_front();
    if (!r.ok) {
        fallar(falloLibro(CausaFallo::LibroNoArmado,
            QStringLiteral("la hoja %1 no se pudo comprimir").arg(h.nombre)));
        return;
    }
    if (h.volcado->write(r.bytes) != r.bytes.size())
        fallar(falloLibro(CausaFallo::LibroNoEscrito,
            QStringLiteral("%1: %2").arg(h.volcado->fileName(), h.volcado->errorString())));
    h.crc = quint32(crc32_combine(h.crc, r.crc, r.largo));
    h.largo += r.largo;
    h.comprimido += r.bytes.size();
}

// A cell; its reference only after a gap, since a cell without one is the one after the last
// (which makes a long sheet a quarter smaller to write, compress and read).
bool EscritorContinuo::Privado::celda(
    QByteArray &xml, int fila, int columna, bool seguida, const Celda &c)
{
    const QByteArray ref = letrasDeColumna(columna);
    if (c.tipo == Celda::Tipo::Numero) {
        if (!std::isfinite(c.numero)) {
            fallar(falloLibro(CausaFallo::CeldaNoRepresentable,
                QStringLiteral("la celda %1%2 no es un número").arg(QLatin1String(ref)).arg(fila)));
            return false;
        }
        abrirCelda(xml, ref, fila, seguida);
        xml.append("><v>");
        agregarNumero(xml, c.numero);
        xml.append("</v></c>");
        return true;
    }
    if (c.texto.isEmpty())
        return false;
    if (c.texto.size() > limitesXlsx::kMaxCaracteresCelda || !textoRepresentableEnXml(c.texto)) {
        fallar(falloLibro(CausaFallo::CeldaNoRepresentable,
            QStringLiteral("la celda %1%2").arg(QLatin1String(ref)).arg(fila)));
        return false;
    }
    abrirCelda(xml, ref, fila, seguida);
    xml.append(preservarEspacios(c.texto) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                          : " t=\"inlineStr\"><is><t>");
    const qsizetype necesario = utf8.requiredSpace(c.texto.size());
    if (texto.size() < necesario)
        texto.resize(necesario);
    const char *fin = utf8.appendToBuffer(texto.data(), c.texto);
    agregarEscapado(xml, texto.constData(), fin - texto.constData());
    xml.append("</t></is></c>");
    return true;
}

EscritorContinuo::EscritorContinuo(const QString &ruta)
    : EscritorContinuo(ruta, Opciones {})
{
}

EscritorContinuo::EscritorContinuo(const QString &ruta, Opciones opciones)
    : d(std::make_unique<Privado>())
{
    d->ruta = ruta;
    d->opciones = opciones;
}

EscritorContinuo::~EscritorContinuo()
{
    for (Privado::Hoja &h : d->hojas)
        for (QFuture<Desinflado> &f : h.enCurso)
            f.waitForFinished();
}

int EscritorContinuo::Privado::nuevaHoja(const QString &nombre, int despues)
{
    Hoja h;
    h.nombre = nombre;
    // Beside the output: the system's temporary folder may be small. Unnamed where the
    // system allows it, so that a killed run leaves nothing behind.
    h.volcado = std::make_unique<QTemporaryFile>(ruta + QStringLiteral(".hoja-XXXXXX"));
    if (!h.volcado->open()) {
        fallar(falloLibro(CausaFallo::LibroNoEscrito,
            QStringLiteral("%1: %2").arg(h.volcado->fileName(), h.volcado->errorString())));
        return -1;
    }
#ifndef Q_OS_WIN
    QFile::remove(h.volcado->fileName());
#endif
    h.pendiente.reserve(kTrozo + 64 * 1024);
    h.pendiente.append(kEncabezadoXml)
        .append("<worksheet xmlns=\"")
        .append(kEspacioHoja)
        .append("\" xmlns:r=\"")
        .append(kEspacioRelaciones)
        .append("\"><sheetData>");
    hojas.push_back(std::move(h));
    const int indice = int(hojas.size()) - 1;
    const auto donde = std::find(orden.begin(), orden.end(), despues);
    orden.insert(donde == orden.end() ? donde : donde + 1, indice);
    return indice;
}

EscritorContinuo::Lugar EscritorContinuo::Privado::escribirFila(
    int parte, const QList<Celda> &celdas)
{
    Hoja &h = hojas[size_t(parte)];
    const int numero = ++h.filas;
    h.pendiente.append("<row r=\"");
    agregarEntero(h.pendiente, numero);
    h.pendiente.append("\">");
    bool seguida = true;
    for (int col = 0; col < celdas.size(); ++col)
        seguida = celda(h.pendiente, numero, col + 1, seguida, celdas[col]);
    h.pendiente.append("</row>");
    if (h.pendiente.size() >= kTrozo)
        entregar(h, false);
    return { parte, numero };
}

int EscritorContinuo::agregarHoja(const QString &nombre)
{
    const int parte = d->nuevaHoja(nombre, -1);
    if (parte < 0)
        return -1;
    d->continuas.push_back({ { parte }, {} });
    return int(d->continuas.size()) - 1;
}

EscritorContinuo::Lugar EscritorContinuo::fila(int hoja, const QList<Celda> &celdas)
{
    if (hoja < 0 || size_t(hoja) >= d->continuas.size() || d->cerrado || !d->error.ok())
        return {};
    Privado::Continua &c = d->continuas[size_t(hoja)];
    const int llena = std::max(2, std::min(d->opciones.filasPorHoja, limitesXlsx::kMaxFila));
    if (d->hojas[size_t(c.partes.back())].filas >= llena) {
        const int parte = d->nuevaHoja(QStringLiteral("%1 %2")
                                           .arg(d->hojas[size_t(c.partes.front())].nombre)
                                           .arg(c.partes.size() + 1),
            c.partes.back());
        if (parte < 0)
            return {};
        c.partes.push_back(parte);
        d->escribirFila(parte, c.primeraFila);
    }
    if (d->hojas[size_t(c.partes.front())].filas == 0)
        c.primeraFila = celdas;
    return d->escribirFila(c.partes.back(), celdas);
}

QString EscritorContinuo::nombreDeHoja(int hoja) const
{
    return hoja >= 0 && size_t(hoja) < d->hojas.size() ? d->hojas[size_t(hoja)].nombre : QString();
}

// The parts every workbook has: content types, relationships, the workbook and its styles.
QByteArray EscritorContinuo::Privado::partesFijas(std::vector<Parte> &partes) const
{
    QByteArray tipos = QByteArray(kEncabezadoXml)
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    QByteArray libro = QByteArray(kEncabezadoXml) + "<workbook xmlns=\"" + kEspacioHoja
        + "\" xmlns:r=\"" + kEspacioRelaciones + "\"><sheets>";
    QByteArray relaciones = QByteArray(kEncabezadoXml)
        + "<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < hojas.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        tipos += "<Override PartName=\"/xl/worksheets/sheet" + n
            + ".xml\" ContentType=\"application/"
              "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        relaciones += "<Relationship Id=\"rId" + n + "\" Type=\"" + kEspacioRelaciones
            + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    }
    for (int i : orden)
        libro += "<sheet name=\"" + escapadoEnAtributo(hojas[size_t(i)].nombre) + "\" sheetId=\""
            + QByteArray::number(i + 1) + "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
    tipos += "</Types>";
    libro += "</sheets></workbook>";
    relaciones += "<Relationship Id=\"rId" + QByteArray::number(qulonglong(hojas.size() + 1))
        + "\" Type=\"" + kEspacioRelaciones + "/styles\" Target=\"styles.xml\"/></Relationships>";
    const QByteArray raiz = QByteArray(kEncabezadoXml)
        + "<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\""
        + kEspacioRelaciones + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const QByteArray estilos = QByteArray(kEncabezadoXml) + "<styleSheet xmlns=\"" + kEspacioHoja
        + "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family "
          "val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill "
          "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
          "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
          "</border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
          "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf "
          "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
          "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
          "</cellStyles></styleSheet>";
    const std::pair<const char *, QByteArray> fijas[] { { "[Content_Types].xml", tipos },
        { "_rels/.rels", raiz }, { "xl/workbook.xml", libro },
        { "xl/_rels/workbook.xml.rels", relaciones }, { "xl/styles.xml", estilos } };
    for (const auto &[nombre, xml] : fijas) {
        const Desinflado z = desinflar({ xml, {}, true }, opciones.nivel);
        if (!z.ok)
            return nombre;
        partes.push_back({ nombre, z.crc, z.largo, z.bytes, nullptr, z.bytes.size() });
    }
    return {};
}

// The zip: each part's local header and bytes, then the central directory. A part, or a
// place in the file, past the threshold takes the large-archive extra fields, and the
// directory its large-archive end records.
Resultado EscritorContinuo::Privado::escribirPaquete()
{
    std::vector<Parte> partes;
    if (const QByteArray fallida = partesFijas(partes); !fallida.isEmpty())
        return falloLibro(CausaFallo::LibroNoArmado, QString::fromLatin1(fallida));
    for (size_t i = 0; i < hojas.size(); ++i) {
        Hoja &h = hojas[i];
        partes.push_back({ "xl/worksheets/sheet" + QByteArray::number(qulonglong(i + 1)) + ".xml",
            h.crc, h.largo, {}, h.volcado.get(), h.comprimido });
    }
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return falloLibro(CausaFallo::LibroNoEscrito, archivo.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 posicion = 0;
    bool bien = true;
    const std::function<void(const QByteArray &)> escribir = [&](const QByteArray &b) {
        bien = bien && archivo.write(b) == b.size();
        hash.addData(b);
        posicion += b.size();
    };
    const qint64 umbral = opciones.umbralZip64;
    const auto grande = [umbral](const Parte &p) {
        return p.largo >= umbral || p.comprimido >= umbral || p.desplazamiento >= umbral;
    };
    for (Parte &p : partes) {
        p.desplazamiento = posicion;
        escribir(cabeceraLocal(p, grande(p)));
        if (p.volcado)
            bien = copiarVolcado(p, escribir) && bien;
        else
            escribir(p.enMemoria);
    }
    const qint64 inicioDirectorio = posicion;
    QByteArray directorio;
    for (const Parte &p : partes)
        agregarAlDirectorio(directorio, p, grande(p));
    escribir(directorio);
    escribir(finDelDirectorio(partes.size(), inicioDirectorio, directorio.size(),
        inicioDirectorio >= umbral || directorio.size() >= umbral));
    bien = bien && archivo.flush();
    const QString motivo = archivo.errorString();
    archivo.close();
    if (!bien)
        return falloLibro(CausaFallo::LibroNoEscrito, motivo);
    huella = hash.result();
    escritos = posicion;
    return {};
}

// The deflated bytes of a sheet, from where they were spooled into the package.
bool EscritorContinuo::Privado::copiarVolcado(
    const Parte &p, const std::function<void(const QByteArray &)> &escribir) const
{
    if (!p.volcado->seek(0))
        return false;
    for (qint64 resta = p.comprimido; resta > 0;) {
        const QByteArray bloque = p.volcado->read(std::min<qint64>(resta, kTrozo));
        if (bloque.isEmpty())
            return false;
        escribir(bloque);
        resta -= bloque.size();
    }
    return true;
}

Resultado EscritorContinuo::cerrar()
{
    if (d->cerrado)
        return falloLibro(CausaFallo::LibroNoArmado, QStringLiteral("el libro ya estaba cerrado"));
    d->cerrado = true;
    for (Privado::Hoja &h : d->hojas) {
        if (!d->error.ok())
            break;
        h.pendiente.append("</sheetData></worksheet>");
        d->entregar(h, true);
    }
    Resultado r = d->error.ok() ? d->escribirPaquete() : d->error;
    for (Privado::Hoja &h : d->hojas) {
        for (QFuture<Desinflado> &f : h.enCurso)
            f.waitForFinished();
        h.enCurso.clear();
        h.volcado.reset();
    }
    if (!r.ok())
        QFile::remove(d->ruta);
    return r;
}

Resultado EscritorContinuo::comprobar() const
{
    QFile archivo(d->ruta);
    if (d->huella.isEmpty() || !archivo.open(QIODevice::ReadOnly))
        return falloLibro(CausaFallo::LibroNoEscrito, archivo.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&archivo) || archivo.size() != d->escritos || hash.result() != d->huella)
        return falloLibro(
            CausaFallo::LibroNoEscrito, QStringLiteral("lo escrito no coincide al releerlo"));
    return {};
}
