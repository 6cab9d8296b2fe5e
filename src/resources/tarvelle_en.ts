<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Dialogs</name>
    <message numerus="yes">
        <source>
… %n line(s) left out …
</source>
        <translation>
            <numerusform>
… %n line left out …
</numerusform>
            <numerusform>
… %n lines left out …
</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>IndexCommand</name>
    <message numerus="yes">
        <source>%1 of %n page(s) indexed in %2</source>
        <translation>
            <numerusform>%1 of %n page indexed in %2</numerusform>
            <numerusform>%1 of %n pages indexed in %2</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>find</name>
    <message numerus="yes">
        <source>%Ln match(es)</source>
        <translation>
            <numerusform>%Ln match</numerusform>
            <numerusform>%Ln matches</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>find::fulltext::SearchAllPagesWindow</name>
    <message numerus="yes">
        <source>Searching… %1 page(s) so far</source>
        <translation>
            <numerusform>Searching… %1 page so far</numerusform>
            <numerusform>Searching… %1 pages so far</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 page(s) so far</source>
        <translation>
            <numerusform>%1 page so far</numerusform>
            <numerusform>%1 pages so far</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> — %1 of %2 page(s) indexed</source>
        <translation>
            <numerusform> — %1 of %2 page indexed</numerusform>
            <numerusform> — %1 of %2 pages indexed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 page(s) found.</source>
        <translation>
            <numerusform>%1 page found.</numerusform>
            <numerusform>%1 pages found.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 page(s) need(s) too much backtracking to be searched to the end.</source>
        <translation>
            <numerusform>%1 page needs too much backtracking to be searched to the end.</numerusform>
            <numerusform>%1 pages need too much backtracking to be searched to the end.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 page(s) indexed</source>
        <translation>
            <numerusform>%1 of %2 page indexed</numerusform>
            <numerusform>%1 of %2 pages indexed</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pages::allpages::AllPagesWindow</name>
    <message numerus="yes">
        <source>%Ln page(s) in section %1</source>
        <translation>
            <numerusform>%Ln page in section %1</numerusform>
            <numerusform>%Ln pages in section %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln page(s)</source>
        <translation>
            <numerusform>%Ln page</numerusform>
            <numerusform>%Ln pages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%L1 of %Ln page(s)</source>
        <translation>
            <numerusform>%L1 of %Ln page</numerusform>
            <numerusform>%L1 of %Ln pages</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pages::mainWindow</name>
    <message numerus="yes">
        <source>Stopped: %Ln line(s) shown</source>
        <translation>
            <numerusform>Stopped: %Ln line shown</numerusform>
            <numerusform>Stopped: %Ln lines shown</numerusform>
        </translation>
    </message>
</context>
</TS>
