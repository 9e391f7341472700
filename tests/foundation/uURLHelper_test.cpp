#include "foundation/uURLHelper.h"

#include <gtest/gtest.h>

TEST(TURLHelper, SplitsAUrlIntoItsParts)
{
    const QString url = QStringLiteral("https://usr:pw@servidor.cl:8443/dir/sub/archivo.xml?a=1&b=2#marca");
    const TUrlParts p = TURLHelper::SplitUrl(url);
    EXPECT_EQ(p.Protocol, QStringLiteral("https"));
    EXPECT_EQ(p.Host, QStringLiteral("servidor.cl"));
    EXPECT_EQ(p.Port, QStringLiteral("8443"));
    EXPECT_EQ(p.Path, QStringLiteral("/dir/sub/"));
    EXPECT_EQ(p.Document, QStringLiteral("archivo.xml"));
    EXPECT_EQ(p.Params, QStringLiteral("a=1&b=2"));

    EXPECT_EQ(TURLHelper::GetProtocolFromUrl(url), QStringLiteral("https"));
    EXPECT_EQ(TURLHelper::GetHostFromUrl(url), QStringLiteral("servidor.cl"));
    EXPECT_EQ(TURLHelper::GetFileNameFromUrl(url), QStringLiteral("archivo.xml"));
    EXPECT_EQ(TURLHelper::GetFilePathFromUrl(url), QStringLiteral("/dir/sub/archivo.xml?a=1&b=2"));
    EXPECT_EQ(TURLHelper::GetFilePathFromUrl(QStringLiteral("http://h/x.htm")), QStringLiteral("/x.htm"));
    EXPECT_EQ(TURLHelper::GetHostAndPathUrlFromUrl(url), QStringLiteral("servidor.cl/dir/sub/"));
    EXPECT_EQ(TURLHelper::GetHostAndPathUrlFromUrl(QStringLiteral("http://h")), QStringLiteral("h/"));
    EXPECT_EQ(TURLHelper::GetHostFromFTPUrl(QStringLiteral("FTP://ftp.x.cl/pub/a.zip")), QStringLiteral("ftp.x.cl"));
    EXPECT_EQ(TURLHelper::GetPathFromFTPUrl(QStringLiteral("ftp://ftp.x.cl/pub/a.zip")), QStringLiteral("/pub/"));
    EXPECT_EQ(TURLHelper::IncludeTrailingUrlDelimiter(QStringLiteral("http://h/a")), QStringLiteral("http://h/a/"));
    EXPECT_EQ(TURLHelper::IncludeTrailingUrlDelimiter(QStringLiteral("http://h/a/")), QStringLiteral("http://h/a/"));
}

TEST(TURLHelper, BadUrlsRaiseTheirErrors)
{
    struct Case {
        std::function<void()> call;
        const char* className;
        const char* message;
    } cases[] = {
        {[] { TURLHelper::GetHostFromUrl(QString()); }, "EInvalidURL", "La Url ingresada no puede ser \"vacío\"."},
        {[] { TURLHelper::GetParameterValueFromURL(QString(), QStringLiteral("a")); }, "EInvalidURL",
         "La Url ingresada no puede ser \"vacío\"."},
        {[] { TURLHelper::GetProtocolFromUrl(QStringLiteral("www.sii.cl/a.htm")); }, "ENoProtocolInUrl",
         "No se encontró el protocolo en la URL: www.sii.cl/a.htm"},
        {[] { TURLHelper::GetFileNameFromUrl(QStringLiteral("http://h/dir/")); }, "ENoFileInUrl",
         "No se encontró ningún archivo en la URL: http://h/dir/"},
        {[] { TURLHelper::GetHostFromFTPUrl(QStringLiteral("http://h/a")); }, "EInvalidURL",
         "La URL que ingreso no es una dirección FTP valida y no podrá ser procesada: http://h/a"},
        {[] { TURLHelper::GetParameterValueFromURL(QStringLiteral("http://h/a"), QStringLiteral("x")); }, "EInvalidURL",
         "Invalid URL: http://h/a"},
        {[] { TURLHelper::GetParameterValueFromURL(QStringLiteral("http://h/a?x=1?y=2"), QStringLiteral("x")); },
         "EInvalidURL", "Invalid URL: http://h/a?x=1?y=2"},
        {[] { TURLHelper::GetParameterValueFromURL(QStringLiteral("http://h/a?x=1"), QStringLiteral(" ")); },
         "EInvalidrParameter", "Invalid parameter name:  "},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.ClassName(), QString::fromUtf8(c.className)) << c.message;
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(TURLHelper, ParameterLookupMatchesWholeNamesIgnoringCase)
{
    const QString url = QStringLiteral("http://h/a?userid=7&ID=3&vacio=&token=a=b");
    EXPECT_EQ(TURLHelper::GetParameterValueFromURL(url, QStringLiteral("id")), QStringLiteral("3"));
    EXPECT_EQ(TURLHelper::GetParameterValueFromURL(url, QStringLiteral("UserId")), QStringLiteral("7"));
    EXPECT_EQ(TURLHelper::GetParameterValueFromURL(url, QStringLiteral("vacio")), QString());
    EXPECT_EQ(TURLHelper::GetParameterValueFromURL(url, QStringLiteral("token")), QStringLiteral("a=b"));
    EXPECT_EQ(TURLHelper::GetParameterValueFromURL(url, QStringLiteral("falta")), QString());

    EXPECT_TRUE(TURLHelper::URLContainParams(url, {QStringLiteral("id"), QStringLiteral("TOKEN")}));
    EXPECT_FALSE(TURLHelper::URLContainParams(url, {QStringLiteral("user")}));
    EXPECT_TRUE(TURLHelper::URLContainParams(url, {}));
}
