<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Credits</source>
        <translation>Créditos</translation>
    </message>
</context>
<context>
    <name>Application Name</name>
    <message>
        <source>Quenlar Update Utility</source>
        <translation>Utilitário de Atualização Quenlar</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>%1 identified.

Checking for updates...</source>
        <translation>%1 identificado.

Procurando atualizações...</translation>
    </message>
    <message>
        <source>&lt;b&gt;DOWNLOAD AND INSTALL&lt;/b&gt;</source>
        <translation>&lt;b&gt;BAIXAR E INSTALAR&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;img src=&apos;:/Warning-19.png&apos;&gt;&lt;/html&gt; Please use the latest Quenlar Update Utility to ensure successful installation</source>
        <translation>&lt;html&gt;&lt;img src=&apos;:/Warning-19.png&apos;&gt;&lt;/html&gt; Use a versão mais recente do Utilitário de Atualização Quenlar para garantir que a instalação seja concluída</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>CANCELAR</translation>
    </message>
    <message>
        <source>Connect a device to check for updates</source>
        <translation>Conecte um dispositivo para verificar se há atualizações</translation>
    </message>
    <message>
        <source>Current software version: %1</source>
        <translation>Versão atual do software: %1</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Baixando...</translation>
    </message>
    <message>
        <source>Ensure coil is connected and batteries are charged</source>
        <translation>Verifique se a bobina está conectada e se as baterias estão carregadas</translation>
    </message>
    <message>
        <source>INSTALL</source>
        <translation>INSTALAR</translation>
    </message>
    <message>
        <source>Installation complete.

Your device can now be disconnected.</source>
        <translation>Instalação concluída.

Você já pode desconectar o seu dispositivo.</translation>
    </message>
    <message>
        <source>Installation failed.</source>
        <translation>Falha na instalação.</translation>
    </message>
    <message>
        <source>Installing...

Do not disconnect or turn off your device.</source>
        <translation>Instalando...

Não desconecte nem desligue o seu dispositivo.</translation>
    </message>
    <message>
        <source>Multiple devices connected.

Connect one device only to check for updates.</source>
        <translation>Vários dispositivos conectados.

Conecte apenas um dispositivo para verificar se há atualizações.</translation>
    </message>
    <message>
        <source>New software version: %1</source>
        <translation>Nova versão do software: %1</translation>
    </message>
    <message>
        <source>No previous update versions available.</source>
        <translation>Nenhuma versão anterior disponível.</translation>
    </message>
    <message>
        <source>Preparing to install...</source>
        <translation>Preparando a instalação...</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>SAIR</translation>
    </message>
    <message>
        <source>Restore a previous update version.</source>
        <translation>Restaurar uma versão anterior.</translation>
    </message>
    <message>
        <source>TRY AGAIN</source>
        <translation>REPETIR</translation>
    </message>
    <message>
        <source>The update has not been installed.&lt;br/&gt;
Try again, or contact a &lt;a style=&quot;color:#E1251B;&quot; href=&quot;https://www.quenlar.example/customer-care/service-support&quot;&gt;Quenlar service centre&lt;/a&gt; for assistance.</source>
        <translation>A atualização não foi instalada.&lt;br/&gt;
Tente novamente ou entre em contato com uma &lt;a style=&quot;color:#E1251B;&quot; href=&quot;https://www.quenlar.example/customer-care/service-support&quot;&gt;assistência técnica Quenlar&lt;/a&gt; para obter ajuda.</translation>
    </message>
    <message>
        <source>Updates are available for your device.</source>
        <translation>Há atualizações disponíveis para o seu dispositivo.</translation>
    </message>
    <message>
        <source>Your device is up to date.
</source>
        <translation>O seu dispositivo está atualizado.
</translation>
    </message>
</context>
<context>
    <name>QCoreApplication</name>
    <message>
        <source>&lt;b&gt;DOWNLOAD AND INSTALL&lt;/b&gt;</source>
        <translation>&lt;b&gt;BAIXAR E INSTALAR&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;DOWNLOAD AND INSTALL&lt;/b&gt; (%L1MB)</source>
        <translation>&lt;b&gt;BAIXAR E INSTALAR&lt;/b&gt; (%L1 MB)</translation>
    </message>
</context>
<context>
    <name>fwup::MainWindow</name>
    <message>
        <source>&lt;b&gt;INSTALL&lt;/b&gt;</source>
        <translation>&lt;b&gt;INSTALAR&lt;/b&gt;</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Sobre o %1</translation>
    </message>
    <message>
        <source>Current software version: %1</source>
        <translation>Versão atual do software: %1</translation>
    </message>
    <message>
        <source>Download progress (%1%)</source>
        <translation>Progresso do download (%1%)</translation>
    </message>
    <message>
        <source>Installation progress (%1%)</source>
        <translation>Progresso da instalação (%1%)</translation>
    </message>
    <message>
        <source>New software version: %1</source>
        <translation>Nova versão do software: %1</translation>
    </message>
</context>
</TS>
