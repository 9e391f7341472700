// The flat list's title-and-description styles: the title bold at the size asked, the description lines plain and
// smaller, the item tall enough for all of them, whatever the item's state.

#include "VentanasPrueba.h"

#include "printing/ventanas/UQxFlatListView.h"

#include <QFont>
#include <QFontMetrics>
#include <QListView>
#include <QWidget>

namespace {

class FlatListTest : public ventanas::VentanasTest {};

int Alto(const QWidget& w, int aPixeles, bool aNegrita)
{
    QFont f = w.font();
    f.setBold(aNegrita);
    f.setPixelSize(aPixeles);
    return QFontMetrics(f).height();
}

}  // namespace

TEST_F(FlatListTest, TituloYDescripcionEnDosYTresLineas)
{
    QWidget panel;
    TQxFlatListView lista(&panel);
    struct Caso {
        int lineas;
        int puntos;
        int tituloPx;
        int descripcionPx;
    };
    for (const Caso& c : {Caso{2, 12, 16, 13}, Caso{3, 12, 16, 13}, Caso{2, 7, 9, 8}}) {
        SCOPED_TRACE(c.lineas * 100 + c.puntos);
        if (c.lineas == 2)
            lista.SetTwoLinesWithTittleAndDescripcionStyle(c.puntos);
        else
            lista.SetTreeLinesWithTittleAndDescripcionStyle(c.puntos);
        for (const TQxFlatListViewItemState estado : {istNormal, istHovered, istSelected}) {
            EXPECT_TRUE(lista.FontStyle(estado, 0).Bold);
            EXPECT_EQ(lista.FontStyle(estado, 0).PixelSize, c.tituloPx);
            for (int linea = 1; linea < c.lineas; ++linea) {
                EXPECT_FALSE(lista.FontStyle(estado, linea).Bold);
                EXPECT_EQ(lista.FontStyle(estado, linea).PixelSize, c.descripcionPx);
            }
        }
        const int alto =
            Alto(*lista.View(), c.tituloPx, true) + (c.lineas - 1) * Alto(*lista.View(), c.descripcionPx, false);
        EXPECT_EQ(lista.ItemHeight(), std::max(alto + 4, 40));
        EXPECT_EQ(lista.SelectedColor(), QColor(0xEC, 0xEC, 0xEC));
        EXPECT_EQ(lista.HoveredColor(), QColor(0xE1, 0xE1, 0xE1));
    }
}
