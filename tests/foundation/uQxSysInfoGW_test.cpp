#include "SysInfoFixture_support.h"

TEST(TSysInfo, TaggedValuesReadAsTheirTypes)
{
    TSysInfo r(
        QStringLiteral("WorkingDir=C:\\Trabajo\\<S>\r\nMedio=ab<S>cd<S>\nVacio=\nNumero=42<N>\nMalo=4x<N>\n"
                       "Si=TRUE<B>\nNo=false<B>\nCero=0<B>\nUno=7<B>\nRaro=quizas<B>\nBin=41F1<Y>\nBinMalo=4G<Y>\n"));
    EXPECT_EQ(r.ReadString(QStringLiteral("WorkingDir")), QStringLiteral("C:\\Trabajo\\"));
    EXPECT_EQ(r.ReadString(QStringLiteral("workingdir")), QStringLiteral("C:\\Trabajo\\"));
    EXPECT_EQ(r.ReadString(QStringLiteral("Medio")), QStringLiteral("abcd"));
    EXPECT_EQ(r.ReadString(QStringLiteral("Falta")), QString());
    EXPECT_EQ(r.ReadInteger(QStringLiteral("Numero"), 5), 42);
    EXPECT_EQ(r.ReadInteger(QStringLiteral("Vacio"), 5), 5);
    EXPECT_EQ(r.ReadInteger(QStringLiteral("Falta"), 5), 5);
    EXPECT_THROW(r.ReadInteger(QStringLiteral("Malo"), 5), EConvertError);
    EXPECT_TRUE(r.ReadBool(QStringLiteral("Si"), false));
    EXPECT_FALSE(r.ReadBool(QStringLiteral("No"), true));
    EXPECT_FALSE(r.ReadBool(QStringLiteral("Cero"), true));
    EXPECT_TRUE(r.ReadBool(QStringLiteral("Uno"), false));
    EXPECT_TRUE(r.ReadBool(QStringLiteral("Vacio"), true));
    EXPECT_THROW(r.ReadBool(QStringLiteral("Raro"), false), EConvertError);
    EXPECT_EQ(r.ReadBinary(QStringLiteral("Bin"), QString()), QStringLiteral("Añ"));
    EXPECT_EQ(r.ReadBinary(QStringLiteral("BinMalo"), QString()), QString(QChar(0)));
    EXPECT_EQ(r.ReadBinary(QStringLiteral("Falta"), QStringLiteral("d")), QStringLiteral("d"));

    r.WriteString(QStringLiteral("numero"), QStringLiteral("x"));
    r.WriteBinary(QStringLiteral("Nuevo"), QStringLiteral("Añ"));
    r.WriteBool(QStringLiteral("Flag"), true);
    EXPECT_EQ(r.RawValue(QStringLiteral("Numero")), QStringLiteral("x<S>"));
    EXPECT_EQ(r.Lines().last(), QStringLiteral("Flag=True<B>"));
    EXPECT_EQ(r.ModifiedValues(), QStringLiteral("numero=x<S>\r\nNuevo=41F1<Y>\r\nFlag=True<B>\r\n"));
    r.ClearModifiedValues();
    EXPECT_EQ(r.ModifiedValues(), QString());

    r.Merge(QStringLiteral("Numero=1<N>\r\nOtro=2<N>"));
    EXPECT_EQ(r.ReadInteger(QStringLiteral("Numero"), 0), 1);
    EXPECT_EQ(r.ReadInteger(QStringLiteral("Otro"), 0), 2);
    EXPECT_FALSE(r.HasError());
}

TEST(TSysInfo, RecordDefaultsFallbacksAndWriteKeys)
{
    TSysClientW client(QStringLiteral("DirComunes=<S>\nComunes=/srv/comun<S>\nCountryCustomization=CL<S>\n"));
    EXPECT_FALSE(client.AdminExist());
    EXPECT_TRUE(client.ConnectionInfo()->UniqueConnection());
    EXPECT_TRUE(client.CUConfig()->ShowCopyRight());
    EXPECT_TRUE(client.CUConfig()->UpdateAutomatic());
    EXPECT_FALSE(client.CUConfig()->NetUser());
    EXPECT_EQ(client.CommonDir(), QStringLiteral("/srv/comun"));
    client.SetCountryCode(QStringLiteral("AR"));
    client.SetPlatform(QStringLiteral("P"));
    EXPECT_EQ(client.CountryCode(), QStringLiteral("CL"));
    EXPECT_EQ(client.RawValue(QStringLiteral("CountryCode")), QStringLiteral("AR<S>"));
    EXPECT_EQ(client.RawValue(QStringLiteral("Plataforma")), QStringLiteral("P<S>"));

    TSysServerW server(QStringLiteral(
        "MonoUsuario=True<S>\nCOMP_USARROLES=N<S>\nfimoBackupEnable=1<N>\nPlataformaServer=VANDREL<S>\n"));
    EXPECT_TRUE(server.MonoUser());
    EXPECT_FALSE(server.CompUseRol());
    EXPECT_TRUE(server.FimoBackupEnable());
    EXPECT_FALSE(server.FimoBackupInitialized());
    EXPECT_TRUE(server.IsVandrel());
    server.SetCompUseRol(true);
    server.SetFimoBackupInitialized(true);
    EXPECT_EQ(server.RawValue(QStringLiteral("COMP_USARROLES")), QStringLiteral("S<S>"));
    EXPECT_EQ(server.RawValue(QStringLiteral("FimoBackupInicializado")), QStringLiteral("1<N>"));

    TSysPlatformClient platform(QStringLiteral("CommonFilesZeltoShared=/c<S>\n"));
    EXPECT_EQ(platform.CommonFilesZelvoShared(), QStringLiteral("/c"));

    TSysServiceLocation location(std::make_shared<QStringList>(
        QStringList{QStringLiteral("{D4691A76-0C63-4E1F-95E4-EA15F2665091}=http://vorp<S>")}));
    EXPECT_EQ(location.VorpWeb(), QStringLiteral("http://vorp<S>"));
}

TEST(TSysInfo, ExportOptionsAddIgnoresLetterCase)
{
    TSysClientW client(
        QStringLiteral("ExpOption0=COM_Classname=Excel.Exportador, Otro=1<S>\nexpoptionX=Nada<S>\nA=1<S>\n"));
    TSysExpOptions* options = client.SysExpOptions();
    ASSERT_EQ(options->Count(), 2);
    EXPECT_EQ(options->Items(0)->Key(), QStringLiteral("ExpOption0"));
    EXPECT_EQ(options->Items(0)->COM_Classname(), QStringLiteral("Excel.Exportador"));
    EXPECT_EQ(options->Items(1)->COM_Classname(), QString());
    options->Add(QStringLiteral("EXCEL.EXPORTADOR"));
    EXPECT_EQ(options->Count(), 2);
    options->Add(QStringLiteral("Pdf.Exportador"));
    ASSERT_EQ(options->Count(), 3);
    EXPECT_EQ(options->Items(2)->Key(), QStringLiteral("ExpOption2"));
    EXPECT_EQ(options->Items(2)->COM_Classname(), QStringLiteral("Pdf.Exportador"));
    EXPECT_EQ(options->ModifiedValues(), QStringLiteral("ExpOption2=COM_Classname=Pdf.Exportador\r\n"));
    EXPECT_EQ(client.Lines().last(), QStringLiteral("ExpOption2=COM_Classname=Pdf.Exportador"));
}

TEST_F(SysInfoFixture, GatewayReadsRecordsAndOnDemandParts)
{
    TSysClient* client = TQxSysInfoGateWay::GetClient(QStringLiteral("0042"));
    EXPECT_EQ(client->WorkingDir(), QStringLiteral("/srv/trabajo/"));
    EXPECT_EQ(client->SystemDir(), QStringLiteral("/opt/sistema"));
    EXPECT_EQ(client->SystemType(), QStringLiteral("K"));
    EXPECT_EQ(client->CommonDir(), QStringLiteral("/srv/comun"));
    EXPECT_EQ(client->Events(), 3);
    EXPECT_EQ(client->InstallationNumber(), QStringLiteral("0042"));
    const int before = Daemon->RequestCount();
    EXPECT_EQ(client->CUConfig()->Company(), QStringLiteral("EMP01"));
    EXPECT_TRUE(client->CUConfig()->ReadBool(QStringLiteral("MostrarTeclado"), false));
    EXPECT_EQ(client->SysExpOptions()->Count(), 1);
    EXPECT_EQ(client->DictionaryCnxnStr(), QStringLiteral("Driver=x;Database=dic"));
    EXPECT_EQ(Daemon->RequestCount(), before + 3);
    client->CUConfig();
    EXPECT_EQ(Daemon->RequestCount(), before + 3);

    EXPECT_EQ(TQxSysInfoGateWay::GetPlatformClient()->CommonFilesZelvoClient(), QStringLiteral("/srv/zelvo/cliente"));
    EXPECT_EQ(TQxSysInfoGateWay::GetClients(tsKolvy)->Clients().value(0), QStringLiteral("NumeroInstalacion=0042<S>"));

    // A second call frees the first object and answers a new one (ASan would report a leak or a double free).
    TSysClient* again = TQxSysInfoGateWay::GetClient(QStringLiteral("0042"));
    EXPECT_EQ(again->WorkingDir(), QStringLiteral("/srv/trabajo/"));
    std::unique_ptr<TSysClientW> own = TQxSysInfoGateWay::GetClientNewInstance(QStringLiteral("0042"));
    EXPECT_NE(own.get(), again);
}

TEST_F(SysInfoFixture, GatewayRaisesTheServiceErrors)
{
    try {
        TQxSysInfoGateWay::GetClient(QStringLiteral("1"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La instalación 1 no está registrada en este equipo."));
    }
    Daemon.reset();
    TQxSysInfoStub::ClearCache();
    EXPECT_THROW(TQxSysInfoGateWay::GetClients(tsBoth), Exception);
    try {
        TQxSysInfoGateWay::GetPlatformClientNewInstance();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("El Servicio de Información del Sistema se encuentra en estado detenido.")));
    }
    QString out;
    StartDaemon();
    TQxSysInfoStub::SetPort(Daemon->Port());
    EXPECT_THROW(TQxSysInfoGateWay::Execute(QStringLiteral("P"), QString(), out), Exception);
}

TEST_F(SysInfoFixture, SetClientSendsRecordConnectionAndExportChanges)
{
    std::unique_ptr<TSysClientW> client = TQxSysInfoGateWay::GetClientNewInstance(QStringLiteral("0042"));
    client->SetWorkingDir(QStringLiteral("/srv/otro/"));
    client->ConnectionInfo()->SetDataPort(1433);
    client->SysExpOptions()->Add(QStringLiteral("Pdf.Exportador"));
    ASSERT_TRUE(TQxSysInfoGateWay::SetClient(*client));
    EXPECT_EQ(client->ModifiedValues(), QString());
    EXPECT_EQ(client->ConnectionInfo()->ModifiedValues(), QString());
    EXPECT_EQ(client->SysExpOptions()->ModifiedValues(), QString());
    EXPECT_TRUE(LogText().contains(QStringLiteral("TQxSysInfoGateWay.SetClient Invocador")));

    TSysClient* fresh = TQxSysInfoGateWay::GetClient(QStringLiteral("0042"));
    EXPECT_EQ(fresh->WorkingDir(), QStringLiteral("/srv/otro/"));
    EXPECT_EQ(fresh->ConnectionInfo()->DataPort(), 1433);
    EXPECT_EQ(fresh->ReadString(QStringLiteral("ExpOption1")), QStringLiteral("COM_Classname=Pdf.Exportador"));

    // The current user's part goes to that user's section only.
    fresh->CUConfig();
    auto w = TQxSysInfoGateWay::GetClientNewInstance(QStringLiteral("0042"));
    w->CUConfig()->SetUser(QStringLiteral("ANA"));
    EXPECT_TRUE(TQxSysInfoGateWay::SetClientCurrentUser(*w));
    EXPECT_EQ(w->CUConfig()->ModifiedValues(), QString());
    const QString user = TQxWinUser::CurrentUserName_Short();
    EXPECT_EQ(Store->Section(QStringLiteral("Cliente.CUConfig ") + user),
              QStringList({QStringLiteral("UltimoAccesoUsuario=ANA<S>")}));

    // A failed send answers False and still clears the change text.
    Daemon.reset();
    TQxSysInfoStub::SetServiceStateQuery([] { return TServiceState::Paused; });
    w->SetDescription(QStringLiteral("x"));
    EXPECT_FALSE(TQxSysInfoGateWay::SetClient(*w));
    EXPECT_EQ(w->ModifiedValues(), QString());
}
