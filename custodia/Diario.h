#pragma once

#include "HojaCalculo.h"
#include "Llaves.h"
#include "Sello.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// The station's journal: a hidden file in its folder with the line of every seal the station
// made, in order, each forced to the disk before its workbook is saved. It is only ever added
// to. A line cut short by a killed process stays behind as an unreadable line; the chain goes
// on from the last whole one.
QString rutaDiario(const QString &carpetaEstacion);

// A seal of the journal, as much of it as the check of the chain and the rows' verdicts need:
// a province's journal has hundreds of thousands, and the file is read as a stream, never
// held whole.
struct LineaDiario {
    qint64 secuencia = 0;
    Huella huella {}; // of the line: what the next seal names as its previous one
    Huella previo {}; // the one it names
    bool sinPrevio = false; // it names none ("-"), as only the first save may
    bool previoLegible = false; // its previous is the hex of a hash, as the station writes it
    qsizetype desde = 0; // its "archivo<tab>fila" in LecturaDiario::filas
    int largo = 0;
};
struct LecturaDiario {
    QByteArray filas; // every seal's "archivo<tab>fila", one after another
    std::vector<LineaDiario> lineas; // the whole seals, in the order of the file
    QByteArray ultima; // the line of the seal of the largest number, for its signature
    QByteArray estacion; // the station of the first seal
    QByteArray otraEstacion; // the first station that differs from it, if any
    int ilegibles = 0; // lines that are no seal
    QByteArrayView archivoYFila(const LineaDiario &l) const
    {
        return QByteArrayView(filas.constData() + l.desde, l.largo);
    }
};
// A journal that is not there reads as empty. It is read in blocks of `bloque` bytes.
Resultado leerDiario(
    const QString &carpetaEstacion, LecturaDiario *diario, qint64 bloque = 4 * 1024 * 1024);

// The sealer of a station: signs with the station's private key and keeps every seal in the
// journal before it hands it over.
class SelladorEstacion final : public ISellador {
public:
    // The sealer of the station in `carpetaEstacion`. Nothing, with an ok `motivo`, for a
    // station that has no key: its rows go unsealed. Nothing, with the reason, when its key
    // cannot be used on this computer.
    static std::unique_ptr<SelladorEstacion> cargar(
        const QString &carpetaEstacion, Resultado *motivo);
    ~SelladorEstacion() override;

    Resultado sellar(const QString &archivo, int fila, const CeldasFila &celdas, QString *propiedad,
        QString *sello) override;

    const IdentidadEstacion &identidad() const { return m_identidad; }

private:
    SelladorEstacion() = default;

    QString m_carpeta;
    IdentidadEstacion m_identidad;
    QByteArray m_privada;
    std::mutex m_turno;
};
