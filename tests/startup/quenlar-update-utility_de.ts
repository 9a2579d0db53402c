<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Application Name</name>
    <message>
        <source>Quenlar Update Utility</source>
        <translation>Quenlar Aktualisierungsprogramm</translation>
    </message>
</context>
</TS>
