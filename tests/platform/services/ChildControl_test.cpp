// The parent's end of the child link: the messages a child posts are kept in order and handed out once; a POST line
// that is not three whole numbers is dropped, and the other lines keep their meaning.

#include "platform/services/ChildControl.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using services::child::ChildLink;

TEST(ChildLink, LoQueElHijoEnviaSeEntregaUnaVezYEnOrden)
{
    int par[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, par), 0);
    ChildLink enlace(par[0]);
    const QByteArray lineas = "TITLE Teclado\nPOST 49412 0 31457920\nPOST 1 2\nPOST a b c\nPOST 49414 0 1\n"
                              "POST 49412 0 -5\n";
    ASSERT_EQ(::write(par[1], lineas.constData(), size_t(lineas.size())), lineas.size());
    const QList<ChildLink::Posted> recibidos = enlace.TakePosted();
    ASSERT_EQ(recibidos.size(), 3);
    EXPECT_EQ(recibidos[0].Message, 49412);
    EXPECT_EQ(recibidos[0].LParam, 31457920);
    EXPECT_EQ(recibidos[1].Message, 49414);
    EXPECT_EQ(recibidos[1].LParam, 1);
    EXPECT_EQ(recibidos[2].LParam, -5);
    EXPECT_EQ(enlace.Title(), QStringLiteral("Teclado"));
    EXPECT_TRUE(enlace.TakePosted().isEmpty());
    // A line cut in two counts once whole.
    ASSERT_EQ(::write(par[1], "POST 7 8", 8), 8);
    EXPECT_TRUE(enlace.TakePosted().isEmpty());
    ASSERT_EQ(::write(par[1], " 9\n", 3), 3);
    const QList<ChildLink::Posted> otro = enlace.TakePosted();
    ASSERT_EQ(otro.size(), 1);
    EXPECT_EQ(otro[0].WParam, 8);
    ::close(par[1]);
}
