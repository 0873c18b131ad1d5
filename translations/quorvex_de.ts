<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AttemptOutcome</name>
    <message>
        <source>HTTP %1</source>
        <translation>HTTP %1</translation>
    </message>
    <message>
        <source>an unreadable status</source>
        <translation>ein unlesbarer Status</translation>
    </message>
    <message>
        <source>the answer ended early</source>
        <translation>die Antwort endete vorzeitig</translation>
    </message>
    <message>
        <source>more data than the server announced</source>
        <translation>mehr Daten als vom Server angekündigt</translation>
    </message>
    <message>
        <source>cannot write into the folder: %1</source>
        <translation>kann nicht in den Ordner schreiben: %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
    <message>
        <source>its name cannot be a file name</source>
        <translation>sein Name taugt nicht als Dateiname</translation>
    </message>
    <message>
        <source>too large to download (2 GiB or more)</source>
        <translation>zu groß zum Herunterladen (2 GiB oder mehr)</translation>
    </message>
</context>
<context>
    <name>CheckNote</name>
    <message>
        <source>no new pictures</source>
        <translation>keine neuen Bilder</translation>
    </message>
    <message>
        <source>1 new picture</source>
        <translation>1 neues Bild</translation>
    </message>
    <message>
        <source>%1 new pictures</source>
        <translation>%1 neue Bilder</translation>
    </message>
    <message>
        <source>cancelled, nothing read</source>
        <translation>abgebrochen, nichts gelesen</translation>
    </message>
    <message>
        <source>no answer from the server: </source>
        <translation>keine Antwort vom Server: </translation>
    </message>
    <message>
        <source>page not read: </source>
        <translation>Seite nicht gelesen: </translation>
    </message>
    <message>
        <source>thread gone (404 page)</source>
        <translation>Thread verschwunden (404-Seite)</translation>
    </message>
    <message>
        <source>HTTP %1</source>
        <translation>HTTP %1</translation>
    </message>
    <message>
        <source>unreadable status</source>
        <translation>unlesbarer Status</translation>
    </message>
    <message>
        <source> (reading cancelled)</source>
        <translation> (Lesen abgebrochen)</translation>
    </message>
    <message>
        <source> (page cut short: </source>
        <translation> (Seite unvollständig: </translation>
    </message>
    <message>
        <source>page not changed</source>
        <translation>Seite unverändert</translation>
    </message>
    <message>
        <source>thread gone (HTTP 410)</source>
        <translation>Thread verschwunden (HTTP 410)</translation>
    </message>
    <message>
        <source>, page not scanned</source>
        <translation>, Seite nicht durchsucht</translation>
    </message>
    <message>
        <source>; %1 more not fetched (a thread keeps at most %2 pictures)</source>
        <translation>; %1 weitere nicht geladen (ein Thread behält höchstens %2 Bilder)</translation>
    </message>
    <message>
        <source>; %1 more at a later check (at most %2 of a thread&apos;s pictures wait at once)</source>
        <translation>; %1 weitere bei einer späteren Prüfung (höchstens %2 Bilder eines Threads warten zugleich)</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Copyright (C) 2009 The Quorvex developers.
</source>
        <translation>Copyright (C) 2009 Die Quorvex-Entwickler.
</translation>
    </message>
    <message>
        <source>%1: %2
Try &apos;%1 --help&apos; for more information.
</source>
        <translation>%1: %2
„%1 --help“ gibt weitere Informationen.
</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1%2&apos;.</source>
        <translation>Unbekannte Option „%1%2“.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>Usage: quorvex [OPTION]... [URL]...
Watch imageboard threads, download every picture posted in them and view them
in a slideshow.

Each URL, a thread&apos;s http or https address, is offered to the add dialog, which
asks once for the download folder and check interval of them all. While a copy
of the program with the same settings file runs, the URLs go to it instead, and
this start ends.

      --image-host=URL  take URL as the image server&apos;s base address for this run
                          only (settings.ini is not changed)
      --settings=FILE   read and write FILE as settings.ini
  -h, --help            display this help and exit
      --version         output version information and exit

The recently used download folders are kept in settings.ini beside the program,
or in ~/.config/quorvex/settings.ini when that folder cannot be written.
Full documentation: man quorvex
</source>
        <translation>Aufruf: quorvex [OPTION]... [URL]...
Beobachtet Imageboard-Threads, lädt jedes darin gepostete Bild herunter und
zeigt die Bilder in einer Diashow.

Jede URL, die http- oder https-Adresse eines Threads, wird dem Dialog
„Hinzufügen..“ angeboten, der einmal für alle nach Download-Ordner und
Prüfintervall fragt. Läuft schon ein Exemplar des Programms mit derselben
Einstellungsdatei, gehen die URLs an dieses, und dieser Start endet.

      --image-host=URL  URL als Basisadresse des Bildservers nehmen, nur für
                          diesen Lauf (settings.ini bleibt unverändert)
      --settings=FILE   DATEI als settings.ini lesen und schreiben
  -h, --help            diese Hilfe anzeigen und beenden
      --version         Versionsinformation anzeigen und beenden

Die zuletzt benutzten Download-Ordner stehen in settings.ini neben dem Programm
oder in ~/.config/quorvex/settings.ini, wenn jener Ordner nicht beschreibbar
ist.
Vollständige Dokumentation: man quorvex
</translation>
    </message>
    <message>
        <source>More than %1 URLs.</source>
        <translation>Mehr als %1 URLs.</translation>
    </message>
    <message>
        <source>A URL longer than %1 characters.</source>
        <translation>Eine URL mit mehr als %1 Zeichen.</translation>
    </message>
</context>
<context>
    <name>DownloadPicture</name>
    <message>
        <source>no free name beside %1</source>
        <translation>kein freier Name neben %1</translation>
    </message>
    <message>
        <source>picture %1: </source>
        <translation>Bild %1: </translation>
    </message>
    <message>
        <source>, given up</source>
        <translation>, aufgegeben</translation>
    </message>
    <message>
        <source>, next try at %1</source>
        <translation>, nächster Versuch um %1</translation>
    </message>
    <message>
        <source>, host %1 paused until %2</source>
        <translation>, Host %1 pausiert bis %2</translation>
    </message>
    <message>
        <source>internal error</source>
        <translation>interner Fehler</translation>
    </message>
</context>
<context>
    <name>FileDeletion</name>
    <message>
        <source>Error Deleting File</source>
        <translation>Fehler beim Löschen der Datei</translation>
    </message>
    <message>
        <source>Cannot delete %1: %2</source>
        <translation>%1 kann nicht gelöscht werden: %2</translation>
    </message>
    <message>
        <source>Confirm File Delete</source>
        <translation>Löschen der Datei bestätigen</translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message>
        <source>Are you sure you want to move &quot;%1&quot; to the trash?</source>
        <translation>„%1“ wirklich in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete &quot;%1&quot;?</source>
        <translation>„%1“ wirklich endgültig löschen?</translation>
    </message>
</context>
<context>
    <name>FileProperties</name>
    <message>
        <source>%1 Properties</source>
        <translation>Eigenschaften von %1</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Typ:</translation>
    </message>
    <message>
        <source>Dimensions:</source>
        <translation>Abmessungen:</translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation>Geändert:</translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
</context>
<context>
    <name>Quorvex</name>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
</context>
<context>
    <name>TAddForm</name>
    <message>
        <source>Add..</source>
        <translation>Hinzufügen..</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>Preset interval</source>
        <translation>Vorgegebenes Intervall</translation>
    </message>
    <message>
        <source>Custom interval</source>
        <translation>Eigenes Intervall</translation>
    </message>
    <message>
        <source>Custom interval in seconds</source>
        <translation>Eigenes Intervall in Sekunden</translation>
    </message>
    <message>
        <source>Directory:</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>Check thread every:</source>
        <translation>Thread prüfen alle:</translation>
    </message>
    <message>
        <source>Space available:</source>
        <translation>Freier Platz:</translation>
    </message>
    <message>
        <source>Space available: </source>
        <translation>Freier Platz: </translation>
    </message>
    <message>
        <source>30 secs</source>
        <translation>30 Sek.</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 Min.</translation>
    </message>
    <message>
        <source>5 mins</source>
        <translation>5 Min.</translation>
    </message>
    <message>
        <source>15 mins</source>
        <translation>15 Min.</translation>
    </message>
    <message>
        <source>30 mins</source>
        <translation>30 Min.</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1 Std.</translation>
    </message>
    <message>
        <source>2 hours</source>
        <translation>2 Std.</translation>
    </message>
</context>
<context>
    <name>TDesktopOpener</name>
    <message>
        <source>Cannot open %1: the program that opens it, xdg-open, is not installed (it comes with the package xdg-utils).</source>
        <translation>%1 kann nicht geöffnet werden: Das Programm, das es öffnet, xdg-open, ist nicht installiert (es kommt mit dem Paket xdg-utils).</translation>
    </message>
    <message>
        <source>Cannot open %1: xdg-open cannot be started: %2.</source>
        <translation>%1 kann nicht geöffnet werden: xdg-open lässt sich nicht starten: %2.</translation>
    </message>
    <message>
        <source>an error in its command line</source>
        <translation>ein Fehler in seiner Befehlszeile</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>es ist nicht vorhanden</translation>
    </message>
    <message>
        <source>no program to open it with was found</source>
        <translation>kein Programm zum Öffnen wurde gefunden</translation>
    </message>
    <message>
        <source>the program that opens it failed</source>
        <translation>das Programm, das es öffnet, ist gescheitert</translation>
    </message>
    <message>
        <source>Cannot open %1: xdg-open was ended by signal %2.</source>
        <translation>%1 kann nicht geöffnet werden: xdg-open wurde durch Signal %2 beendet.</translation>
    </message>
    <message>
        <source>Cannot open %1: xdg-open ended with status %2.</source>
        <translation>%1 kann nicht geöffnet werden: xdg-open endete mit Status %2.</translation>
    </message>
    <message>
        <source>Cannot open %1: xdg-open ended with status %2 (%3).</source>
        <translation>%1 kann nicht geöffnet werden: xdg-open endete mit Status %2 (%3).</translation>
    </message>
</context>
<context>
    <name>TDownloadPanel</name>
    <message>
        <source>Cancelled: downloads and checks stay ended until &quot;%1&quot; is pressed.</source>
        <translation>Abgebrochen: Downloads und Prüfungen bleiben beendet, bis „%1“ gedrückt wird.</translation>
    </message>
    <message>
        <source>Cancelled: downloads and checks stay ended until &quot;%1&quot; and then &quot;%2&quot; are pressed.</source>
        <translation>Abgebrochen: Downloads und Prüfungen bleiben beendet, bis „%1“ und danach „%2“ gedrückt werden.</translation>
    </message>
</context>
<context>
    <name>TIniFile</name>
    <message>
        <source>Unable to write to %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Unable to write to %1: another running copy of Quorvex is writing it</source>
        <translation>%1 kann nicht geschrieben werden: Eine andere laufende Quorvex-Instanz schreibt die Datei gerade</translation>
    </message>
</context>
<context>
    <name>TNoticeBatch</name>
    <message>
        <source>Thread gone (404): %1</source>
        <translation>Thread verschwunden (404): %1</translation>
    </message>
    <message>
        <source>%1 threads gone (404): %2</source>
        <translation>%1 Threads verschwunden (404): %2</translation>
    </message>
    <message>
        <source>Checks keep failing: %1</source>
        <translation>Prüfungen schlagen wiederholt fehl: %1</translation>
    </message>
    <message>
        <source>Checks keep failing for %1 threads: %2</source>
        <translation>Prüfungen schlagen bei %1 Threads wiederholt fehl: %2</translation>
    </message>
    <message>
        <source>Picture given up, in: %1</source>
        <translation>Bild aufgegeben, in: %1</translation>
    </message>
    <message>
        <source>%1 pictures given up, in: %2</source>
        <translation>%1 Bilder aufgegeben, in: %2</translation>
    </message>
</context>
<context>
    <name>TSessionKeeper</name>
    <message>
        <source>The kept threads could not be read (%1); the file was put aside as %2, and the list starts empty.</source>
        <translation>Die behaltenen Threads konnten nicht gelesen werden (%1); die Datei wurde als %2 beiseitegelegt, und die Liste beginnt leer.</translation>
    </message>
    <message>
        <source>Another copy of Quorvex keeps the watched threads; this one starts empty and keeps nothing.</source>
        <translation>Eine andere Kopie von Quorvex behält die beobachteten Threads; diese beginnt leer und behält nichts.</translation>
    </message>
    <message>
        <source>The kept threads cannot be opened (%1); the list starts empty and nothing is kept.</source>
        <translation>Die behaltenen Threads lassen sich nicht öffnen (%1); die Liste beginnt leer, und nichts wird behalten.</translation>
    </message>
    <message>
        <source>The kept threads were saved by a newer version of Quorvex; the file was put aside as %1, and the list starts empty.</source>
        <translation>Die behaltenen Threads wurden von einer neueren Version von Quorvex gespeichert; die Datei wurde als %1 beiseitegelegt, und die Liste beginnt leer.</translation>
    </message>
    <message>
        <source>The watched threads are no longer kept in this run: the kept session cannot be written (%1). It keeps what it held before.</source>
        <translation>Die beobachteten Threads werden in diesem Lauf nicht mehr behalten: die behaltene Sitzung kann nicht geschrieben werden (%1). Sie behält, was sie vorher enthielt.</translation>
    </message>
    <message>
        <source>The watched threads cannot be kept for now: the kept session cannot be written (%1). It is tried again, at least once every half a minute.</source>
        <translation>Die beobachteten Threads können vorerst nicht behalten werden: die behaltene Sitzung kann nicht geschrieben werden (%1). Es wird erneut versucht, mindestens einmal jede halbe Minute.</translation>
    </message>
</context>
<context>
    <name>TSettingsForm</name>
    <message>
        <source>Settings..</source>
        <translation>Einstellungen..</translation>
    </message>
    <message>
        <source>Slideshow </source>
        <translation>Diashow </translation>
    </message>
    <message>
        <source>Slideshow wait  time: </source>
        <translation>Wartezeit: </translation>
    </message>
    <message>
        <source>Slideshow wait time</source>
        <translation>Wartezeit der Diashow</translation>
    </message>
    <message>
        <source>secs</source>
        <translation>Sek.</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Background Color..</source>
        <translation>Hintergrundfarbe..</translation>
    </message>
    <message>
        <source>reset</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Sitzung</translation>
    </message>
    <message>
        <source>Keep watched threads between runs</source>
        <translation>Beobachtete Threads zwischen den Starts behalten</translation>
    </message>
    <message>
        <source>Turning it off removes the kept threads at the next close.</source>
        <translation>Ausgeschaltet werden die behaltenen Threads beim nächsten Schließen entfernt.</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>Desktop notifications</source>
        <translation>Desktop-Benachrichtigungen</translation>
    </message>
</context>
<context>
    <name>TThreadListView</name>
    <message>
        <source>Id</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Pics</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>to check..</source>
        <translation>zu prüfen..</translation>
    </message>
    <message>
        <source>checking..</source>
        <translation>prüft..</translation>
    </message>
    <message>
        <source>404</source>
        <comment>the thread&apos;s page is gone</comment>
        <translation>404</translation>
    </message>
    <message>
        <source>%1 secs</source>
        <comment>the seconds until the next check</comment>
        <translation>%1 Sek.</translation>
    </message>
    <message>
        <source>The last %1 checks failed.</source>
        <translation>Die letzten %1 Prüfungen sind fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>TThreadWatcher</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Unable to create directory</source>
        <translation>Der Ordner kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Cannot create download path!</source>
        <translation>Der Download-Pfad kann nicht angelegt werden!</translation>
    </message>
    <message>
        <source>No download folder has been given</source>
        <translation>Es wurde kein Download-Ordner angegeben</translation>
    </message>
    <message>
        <source>A download folder whose name holds a line break cannot be used</source>
        <translation>Ein Download-Ordner mit einem Zeilenumbruch im Namen kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>The thread URL is not an http or https web address</source>
        <translation>Die Thread-URL ist keine http- oder https-Webadresse</translation>
    </message>
    <message>
        <source>edit thread</source>
        <translation>Thread bearbeiten</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>thread url</source>
        <translation>Thread-URL</translation>
    </message>
    <message>
        <source>thread&apos;s download folder</source>
        <translation>Download-Ordner des Threads</translation>
    </message>
    <message>
        <source>Added as well, into the same folder at the same interval:</source>
        <translation>Ebenfalls hinzugefügt, in denselben Ordner mit demselben Intervall:</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
</context>
<context>
    <name>TTray</name>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Verbergen</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Zeigen</translation>
    </message>
    <message>
        <source>Quorvex
Threads: %1
Pictures to download: %2
Failing threads: %3</source>
        <translation>Quorvex
Threads: %1
Zu ladende Bilder: %2
Fehlschlagende Threads: %3</translation>
    </message>
</context>
<context>
    <name>TUpDown</name>
    <message>
        <source>Up</source>
        <translation>Auf</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Ab</translation>
    </message>
</context>
<context>
    <name>TViewer</name>
    <message>
        <source>Completely &amp;Delete!</source>
        <translation>Endgültig &amp;löschen!</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Viewing: %1/%2</source>
        <translation>Ansicht: %1/%2</translation>
    </message>
    <message>
        <source>Pause Preview</source>
        <translation>Vorschau anhalten</translation>
    </message>
    <message>
        <source>Viewing:</source>
        <translation>Ansicht:</translation>
    </message>
    <message>
        <source>The file is gone.</source>
        <translation>Die Datei ist nicht mehr da.</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>Die Datei lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>The file holds no picture that can be shown.</source>
        <translation>Die Datei enthält kein Bild, das sich zeigen lässt.</translation>
    </message>
    <message>
        <source>The picture is damaged.</source>
        <translation>Das Bild ist beschädigt.</translation>
    </message>
    <message>
        <source>The picture is too large to show.</source>
        <translation>Das Bild ist zu groß, um es zu zeigen.</translation>
    </message>
    <message>
        <source>There is not enough memory to show the picture.</source>
        <translation>Der Speicher reicht nicht, um das Bild zu zeigen.</translation>
    </message>
    <message>
        <source>The picture cannot be shown.</source>
        <translation>Das Bild kann nicht gezeigt werden.</translation>
    </message>
</context>
<context>
    <name>TmainForm</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Download speed</source>
        <translation>Download-Geschwindigkeit</translation>
    </message>
    <message>
        <source>PicsToDownload:</source>
        <translation>Zu laden:</translation>
    </message>
    <message>
        <source>Pictures to download</source>
        <translation>Zu ladende Bilder</translation>
    </message>
    <message>
        <source>Position in the preview queue</source>
        <translation>Position in der Vorschauliste</translation>
    </message>
    <message>
        <source>Picture size</source>
        <translation>Bildgröße</translation>
    </message>
    <message>
        <source>Picture folder</source>
        <translation>Bildordner</translation>
    </message>
    <message>
        <source>Picture file</source>
        <translation>Bilddatei</translation>
    </message>
    <message>
        <source>Free disk space and running time</source>
        <translation>Freier Speicherplatz und Laufzeit</translation>
    </message>
    <message>
        <source>Add Varnel thread..</source>
        <translation>Thread hinzufügen..</translation>
    </message>
    <message>
        <source>Stop Checking!</source>
        <translation>Prüfen stoppen!</translation>
    </message>
    <message>
        <source>Settings..</source>
        <translation>Einstellungen..</translation>
    </message>
    <message>
        <source>Start Slideshow</source>
        <translation>Diashow starten</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Verbergen</translation>
    </message>
    <message>
        <source>&lt;&lt; Back</source>
        <translation>&lt;&lt; Zurück</translation>
    </message>
    <message>
        <source>Next &gt;&gt;</source>
        <translation>Weiter &gt;&gt;</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Open url on browser</source>
        <translation>URL im Browser öffnen</translation>
    </message>
    <message>
        <source>Open download folder</source>
        <translation>Download-Ordner öffnen</translation>
    </message>
    <message>
        <source>Check thread</source>
        <translation>Thread prüfen</translation>
    </message>
    <message>
        <source>Change check time</source>
        <translation>Prüfintervall ändern</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>löschen</translation>
    </message>
    <message>
        <source>url</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>download folder</source>
        <translation>Download-Ordner</translation>
    </message>
    <message>
        <source>Open with default prog</source>
        <translation>Mit Standardprogramm öffnen</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Delete..</source>
        <translation>Löschen..</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>show path</source>
        <translation>Pfad zeigen</translation>
    </message>
    <message>
        <source>Quorvex v1.3</source>
        <translation>Quorvex v1.3</translation>
    </message>
    <message>
        <source>Close?</source>
        <translation>Beenden?</translation>
    </message>
    <message>
        <source>Do you really want to exit?</source>
        <translation>Wollen Sie das Programm wirklich beenden?</translation>
    </message>
    <message>
        <source>---= QUORVEX =---<byte value="xd"/>
------------------------------<byte value="xd"/>
<byte value="xd"/>
version 1.0 : 2009-03-02<byte value="xd"/>
version 1.1 : 2009-04-19<byte value="xd"/>
version 1.2 : 2009-07-11<byte value="xd"/>
version 1.3 : 2009-11-28</source>
        <translation>---= QUORVEX =---<byte value="xd"/>
------------------------------<byte value="xd"/>
<byte value="xd"/>
Version 1.0 : 2009-03-02<byte value="xd"/>
Version 1.1 : 2009-04-19<byte value="xd"/>
Version 1.2 : 2009-07-11<byte value="xd"/>
Version 1.3 : 2009-11-28</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>---= QUORVEX =---<byte value="xd"/>
------------------------------<byte value="xd"/>
<byte value="xd"/>
How it works:<byte value="xd"/>
Every given secs, app checks each thread in the thread list.<byte value="xd"/>
If new pics are found on thread then they put themselves to download queue<byte value="xd"/>
Whenever there is a succesful download, pic is been putted on the preview queue<byte value="xd"/>
<byte value="xd"/>
 If pics of the same thread have been downloaded on the same folder, by different instance or by any other way, the application continue to downloadfrom the last downloaded pic.<byte value="xd"/>
This only works whenever the thread is added.</source>
        <translation>---= QUORVEX =---<byte value="xd"/>
------------------------------<byte value="xd"/>
<byte value="xd"/>
So funktioniert es:<byte value="xd"/>
Im eingestellten Abstand prüft das Programm jeden Thread der Liste.<byte value="xd"/>
Neue Bilder eines Threads kommen in die Download-Warteschlange.<byte value="xd"/>
Jedes fertig geladene Bild kommt in die Vorschauliste.<byte value="xd"/>
<byte value="xd"/>
 Wurden Bilder desselben Threads schon in denselben Ordner geladen, von einer anderen Instanz oder auf anderem Weg, lädt das Programm ab dem zuletzt geladenen Bild weiter.<byte value="xd"/>
Das geschieht nur beim Hinzufügen des Threads.</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Zeigen</translation>
    </message>
    <message>
        <source>Remaining size on disc: %1</source>
        <translation>Frei auf dem Datenträger: %1</translation>
    </message>
    <message>
        <source>PicsToDownload: %1</source>
        <translation>Zu laden: %1</translation>
    </message>
    <message>
        <source>%1 kB/s</source>
        <translation>%1 kB/s</translation>
    </message>
    <message>
        <source>%1 hrs and %2 mins ON</source>
        <translation>%1 Std. und %2 Min. an</translation>
    </message>
    <message>
        <source>Start Checking!</source>
        <translation>Prüfen starten!</translation>
    </message>
</context>
<context>
    <name>TransferFailure</name>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>internal error of the internet client</source>
        <translation>interner Fehler des Internet-Clients</translation>
    </message>
    <message>
        <source>no readable answer</source>
        <translation>keine lesbare Antwort</translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation>keine rechtzeitige Antwort</translation>
    </message>
    <message>
        <source>the server stopped sending</source>
        <translation>der Server sendet nicht mehr</translation>
    </message>
    <message>
        <source>the server sends too slowly</source>
        <translation>der Server sendet zu langsam</translation>
    </message>
    <message>
        <source>not an http or https address</source>
        <translation>keine http- oder https-Adresse</translation>
    </message>
    <message>
        <source>a blank or control character in the address</source>
        <translation>ein Leer- oder Steuerzeichen in der Adresse</translation>
    </message>
    <message>
        <source>the answer is larger than </source>
        <translation>die Antwort ist größer als </translation>
    </message>
    <message>
        <source>nothing to read</source>
        <translation>nichts zu lesen</translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation>Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>connection reset</source>
        <translation>Verbindung zurückgesetzt</translation>
    </message>
    <message>
        <source>host unreachable</source>
        <translation>Host nicht erreichbar</translation>
    </message>
    <message>
        <source>network unreachable</source>
        <translation>Netzwerk nicht erreichbar</translation>
    </message>
    <message>
        <source>malformed address</source>
        <translation>fehlerhafte Adresse</translation>
    </message>
    <message>
        <source>redirected to an address that is not http or https</source>
        <translation>umgeleitet auf eine Adresse, die nicht http oder https ist</translation>
    </message>
    <message>
        <source>an answer that is not HTTP</source>
        <translation>eine Antwort, die kein HTTP ist</translation>
    </message>
    <message>
        <source>too many redirects</source>
        <translation>zu viele Umleitungen</translation>
    </message>
    <message>
        <source>host not found</source>
        <translation>Host nicht gefunden</translation>
    </message>
    <message>
        <source>cannot connect</source>
        <translation>keine Verbindung möglich</translation>
    </message>
    <message>
        <source>malformed answer</source>
        <translation>fehlerhafte Antwort</translation>
    </message>
    <message>
        <source>the answer ended early</source>
        <translation>die Antwort endete vorzeitig</translation>
    </message>
    <message>
        <source>headers larger than </source>
        <translation>Header größer als </translation>
    </message>
    <message>
        <source>an encoding that was not asked for</source>
        <translation>eine Kodierung, die nicht erbeten wurde</translation>
    </message>
    <message>
        <source>the server closed the connection without an answer</source>
        <translation>der Server schloss die Verbindung ohne Antwort</translation>
    </message>
    <message>
        <source>connection lost</source>
        <translation>Verbindung verloren</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 Minute</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 Sekunde</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>the answer took longer than %1</source>
        <translation>die Antwort dauerte länger als %1</translation>
    </message>
</context>
<context>
    <name>Trash</name>
    <message>
        <source>No trash folder could be used.</source>
        <translation>Kein Papierkorb-Ordner war nutzbar.</translation>
    </message>
</context>
</TS>
