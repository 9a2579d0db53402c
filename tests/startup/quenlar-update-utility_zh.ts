<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Application Name</name>
    <message>
        <source>Quenlar Update Utility</source>
        <translation>Quenlar 更新工具</translation>
    </message>
</context>
</TS>
