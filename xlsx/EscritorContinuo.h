#pragma once

#include "Resultado.h"
#include "Xlsx.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// A workbook of many rows, written as fast as the rows come and in flat memory. Each sheet's
// XML is made here (inline strings, shortest exact numbers) and deflated in pieces on the
// thread pool while the next rows are made; the pieces are spooled to an unnamed file beside
// the output until `cerrar` puts the package together. Every piece is inflated again as soon
// as it is made and checked against what was written, and every byte of the package goes
// through a hash: `comprobar` then proves the file on the disk by reading it once.
//
// A sheet that fills up goes on in a new one right after it, "Resultados 2", "Resultados 3", …,
// whose first row repeats the first row of the sheet. A part or an offset past 4 GiB takes the
// large-archive (zip64) records.
class EscritorContinuo {
public:
    struct Opciones {
        // Sizes and offsets from this one on are written in the large-archive records; 0
        // writes them for every part.
        qint64 umbralZip64 = 0xFFFFFFFFLL;
        // zlib's level: 1 keeps the deflate well behind the making of the rows.
        int nivel = 1;
        // Rows a sheet holds, its first row included, before it goes on in another.
        int filasPorHoja = limitesXlsx::kMaxFila;
    };
    // Where a row went: the sheet that holds it (its index among every sheet made, those
    // that go on another included) and its row there.
    struct Lugar {
        int hoja = -1;
        int fila = 0;
    };

    explicit EscritorContinuo(const QString &ruta);
    EscritorContinuo(const QString &ruta, Opciones opciones);
    ~EscritorContinuo();
    EscritorContinuo(const EscritorContinuo &) = delete;
    EscritorContinuo &operator=(const EscritorContinuo &) = delete;

    // A new sheet, shown after the others; its index, the one rows are given to.
    int agregarHoja(const QString &nombre);
    // The sheet's next row (cells from column A); empty texts are left out.
    Lugar fila(int hoja, const QList<Celda> &celdas);
    // The name of a sheet as `Lugar` counts them.
    QString nombreDeHoja(int hoja) const;
    // Writes the package; LibroNoArmado or CeldaNoRepresentable when a row could not be
    // written, LibroNoEscrito when the disk failed. The file is then removed.
    Resultado cerrar();
    // After `cerrar`: the file read back whole and every byte compared through its hash.
    Resultado comprobar() const;

private:
    struct Privado;
    std::unique_ptr<Privado> d;
};
