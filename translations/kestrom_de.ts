<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>kestrom::Errors</name>
    <message>
        <source>Invalid procedure call or argument</source>
        <translation>Ungültiger Prozeduraufruf oder ungültiges Argument</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Überlauf</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Device I/O error</source>
        <translation>E/A-Fehler des Geräts</translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation>Die Datei ist bereits vorhanden</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Path/File access error</source>
        <translation>Fehler beim Zugriff auf Pfad oder Datei</translation>
    </message>
    <message>
        <source>Object variable not set</source>
        <translation>Objektvariable nicht festgelegt</translation>
    </message>
    <message>
        <source>No more data is available.</source>
        <translation>Es sind keine weiteren Daten vorhanden.</translation>
    </message>
    <message>
        <source>Nothing was entered.</source>
        <translation>Es wurde nichts eingegeben.</translation>
    </message>
    <message>
        <source>Nothing is selected.</source>
        <translation>Es ist nichts ausgewählt.</translation>
    </message>
    <message>
        <source>The item already exists.</source>
        <translation>Das Element ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>The text holds no acceptable e-mail address.</source>
        <translation>Der Text enthält keine annehmbare E-Mail-Adresse.</translation>
    </message>
    <message>
        <source>The table is locked by another operation.</source>
        <translation>Die Tabelle ist durch einen anderen Vorgang gesperrt.</translation>
    </message>
    <message>
        <source>The table already exists.</source>
        <translation>Die Tabelle ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>Operation canceled by user.</source>
        <translation>Vorgang vom Benutzer abgebrochen.</translation>
    </message>
    <message>
        <source>ODBC--call failed.</source>
        <translation>ODBC-Aufruf fehlgeschlagen.</translation>
    </message>
    <message>
        <source>ODBC--connection to the data source failed.</source>
        <translation>ODBC-Verbindung zur Datenquelle fehlgeschlagen.</translation>
    </message>
    <message>
        <source>This kind of database file cannot be opened through ODBC.</source>
        <translation>Diese Art von Datenbankdatei kann nicht über ODBC geöffnet werden.</translation>
    </message>
    <message>
        <source>Update or cancel without adding or editing a record.</source>
        <translation>Aktualisieren oder Abbrechen, ohne einen Datensatz hinzuzufügen oder zu bearbeiten.</translation>
    </message>
    <message>
        <source>No current record.</source>
        <translation>Kein aktueller Datensatz.</translation>
    </message>
    <message>
        <source>The changes were not made because they would create a duplicate value in the index.</source>
        <translation>Die Änderungen wurden nicht vorgenommen, weil sie einen doppelten Wert im Index erzeugen würden.</translation>
    </message>
    <message>
        <source>Could not find the database file.</source>
        <translation>Die Datenbankdatei wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Not enough space on disk.</source>
        <translation>Nicht genügend Speicherplatz auf dem Datenträger.</translation>
    </message>
    <message>
        <source>Cannot update. Database or object is read-only.</source>
        <translation>Aktualisieren nicht möglich. Datenbank oder Objekt ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>Disk or network error.</source>
        <translation>Datenträger- oder Netzwerkfehler.</translation>
    </message>
    <message>
        <source>The database path is not valid.</source>
        <translation>Der Datenbankpfad ist ungültig.</translation>
    </message>
    <message>
        <source>Commit without a transaction begun.</source>
        <translation>Bestätigen ohne begonnene Transaktion.</translation>
    </message>
    <message>
        <source>The database file is damaged.</source>
        <translation>Die Datenbankdatei ist beschädigt.</translation>
    </message>
    <message>
        <source>The table does not exist.</source>
        <translation>Die Tabelle ist nicht vorhanden.</translation>
    </message>
    <message>
        <source>The name is not a valid table name.</source>
        <translation>Der Name ist kein gültiger Tabellenname.</translation>
    </message>
    <message>
        <source>The value is too long for its field.</source>
        <translation>Der Wert ist zu lang für sein Feld.</translation>
    </message>
    <message>
        <source>The database file already exists.</source>
        <translation>Die Datenbankdatei ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>Item not found in this collection.</source>
        <translation>Element in dieser Auflistung nicht gefunden.</translation>
    </message>
    <message>
        <source>The field cannot be empty.</source>
        <translation>Das Feld darf nicht leer sein.</translation>
    </message>
    <message>
        <source>The file is not a database.</source>
        <translation>Die Datei ist keine Datenbank.</translation>
    </message>
    <message>
        <source>The database is opened exclusively by another application.</source>
        <translation>Die Datenbank ist von einer anderen Anwendung exklusiv geöffnet.</translation>
    </message>
    <message>
        <source>Object invalid or no longer set.</source>
        <translation>Objekt ungültig oder nicht mehr festgelegt.</translation>
    </message>
    <message>
        <source>The network connection to the server failed.</source>
        <translation>Die Netzwerkverbindung zum Server ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The server closed the connection.</source>
        <translation>Der Server hat die Verbindung geschlossen.</translation>
    </message>
    <message>
        <source>There is no connection to the server.</source>
        <translation>Es besteht keine Verbindung zum Server.</translation>
    </message>
    <message>
        <source>The server does not answer.</source>
        <translation>Der Server antwortet nicht.</translation>
    </message>
    <message>
        <source>The server refused the connection.</source>
        <translation>Der Server hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>The server cannot be reached.</source>
        <translation>Der Server ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>The server&apos;s host name cannot be resolved.</source>
        <translation>Der Hostname des Servers kann nicht aufgelöst werden.</translation>
    </message>
    <message>
        <source>The server refused the request.</source>
        <translation>Der Server hat die Anfrage abgelehnt.</translation>
    </message>
    <message>
        <source>The news server sent an answer that was not expected.</source>
        <translation>Der News-Server hat eine unerwartete Antwort gesendet.</translation>
    </message>
    <message>
        <source>The message could not be set up.</source>
        <translation>Die Nachricht konnte nicht vorbereitet werden.</translation>
    </message>
    <message>
        <source>The server did not complete the operation in time.</source>
        <translation>Der Server hat den Vorgang nicht rechtzeitig abgeschlossen.</translation>
    </message>
    <message>
        <source>The mail server refused the user name.</source>
        <translation>Der Mailserver hat den Benutzernamen abgelehnt.</translation>
    </message>
    <message>
        <source>The mail server refused the password.</source>
        <translation>Der Mailserver hat das Passwort abgelehnt.</translation>
    </message>
    <message>
        <source>The news server refused access.</source>
        <translation>Der News-Server hat den Zugriff verweigert.</translation>
    </message>
    <message>
        <source>No secure connection could be made with the news server.</source>
        <translation>Mit dem News-Server konnte keine sichere Verbindung hergestellt werden.</translation>
    </message>
    <message>
        <source>A secure connection to the mail server could not be made.</source>
        <translation>Mit dem Mailserver konnte keine sichere Verbindung hergestellt werden.</translation>
    </message>
    <message>
        <source>The mail server&apos;s certificate could not be verified.</source>
        <translation>Das Zertifikat des Mailservers konnte nicht überprüft werden.</translation>
    </message>
    <message>
        <source>The mail server does not offer STARTTLS.</source>
        <translation>Der Mailserver bietet kein STARTTLS an.</translation>
    </message>
    <message>
        <source>The mail server&apos;s answer could not be understood.</source>
        <translation>Die Antwort des Mailservers war unverständlich.</translation>
    </message>
    <message>
        <source>The connection to the mail server was lost.</source>
        <translation>Die Verbindung zum Mailserver ist abgebrochen.</translation>
    </message>
    <message>
        <source>The mail transport is busy with another command.</source>
        <translation>Der Mailversand ist mit einem anderen Befehl beschäftigt.</translation>
    </message>
    <message>
        <source>Application-defined or object-defined error</source>
        <translation>Anwendungs- oder objektdefinierter Fehler</translation>
    </message>
    <message>
        <source>Error %1: %2</source>
        <translation>Fehler %1: %2</translation>
    </message>
    <message>
        <source>The configuration section or value does not exist.</source>
        <translation>Der Abschnitt oder Wert der Einstellungen ist nicht vorhanden.</translation>
    </message>
    <message>
        <source>The configuration value is longer than its read buffer.</source>
        <translation>Der Einstellungswert ist länger als sein Lesepuffer.</translation>
    </message>
    <message>
        <source>The configuration file could not be read.</source>
        <translation>Die Einstellungsdatei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The configuration file could not be written.</source>
        <translation>Die Einstellungsdatei konnte nicht geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>kestrom::QtHelpViewer</name>
    <message>
        <source>Kestrom Help</source>
        <translation>Kestrom-Hilfe</translation>
    </message>
</context>
<context>
    <name>kestrom::Wizard</name>
    <message>
        <source>&amp;Done</source>
        <translation>&amp;Fertig</translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Weiter &gt;</translation>
    </message>
    <message>
        <source>Operation completed. Click on Done to return to the Kestrom main window.</source>
        <translation>Vorgang abgeschlossen. Klicken Sie auf Fertig, um zum Kestrom-Hauptfenster zurückzukehren.</translation>
    </message>
    <message>
        <source>Kestrom is now ready to complete the Import operation. Please click on Next to continue.</source>
        <translation>Kestrom kann den Import jetzt abschließen. Klicken Sie auf Weiter, um fortzufahren.</translation>
    </message>
    <message>
        <source>Kestrom is now ready to complete the Mail List Export. Please click on Next to continue.</source>
        <translation>Kestrom kann den Export der Mail-Listen jetzt abschließen. Klicken Sie auf Weiter, um fortzufahren.</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
</context>
<context>
    <name>kestrom::app::Application</name>
    <message>
        <source>Kestrom is already running.</source>
        <translation>Kestrom läuft bereits.</translation>
    </message>
</context>
<context>
    <name>kestrom::config::Messages</name>
    <message>
        <source>The password key file could not be written.</source>
        <translation>Die Schlüsseldatei der Passwörter konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The password key file </source>
        <translation>Die Schlüsseldatei der Passwörter </translation>
    </message>
    <message>
        <source> cannot be read, so no password can be saved.</source>
        <translation> kann nicht gelesen werden; deshalb kann kein Passwort gespeichert werden.</translation>
    </message>
    <message>
        <source>Kestrom Support Information</source>
        <translation>Kestrom-Supportinformationen</translation>
    </message>
    <message>
        <source>In order to use Kestrom, you will need to provide certain information,
such as Internet Mail and News server names. Do you wish to set these
options now?</source>
        <translation>Um Kestrom zu nutzen, brauchen Sie einige Angaben, etwa die Namen
Ihrer Mail- und News-Server. Möchten Sie diese Optionen
jetzt festlegen?</translation>
    </message>
</context>
<context>
    <name>kestrom::config::StartChecks</name>
    <message>
        <source>the subscription profile of &quot;%1&quot;</source>
        <translation>das Abonnementprofil von &quot;%1&quot;</translation>
    </message>
    <message>
        <source>the bounce mailbox</source>
        <translation>das Rückläufer-Postfach</translation>
    </message>
    <message>
        <source>The password key file </source>
        <translation>Die Schlüsseldatei der Passwörter </translation>
    </message>
    <message>
        <source> was damaged; it is kept as %1.</source>
        <translation> war beschädigt; sie wird als %1 aufbewahrt.</translation>
    </message>
    <message>
        <source> is missing.</source>
        <translation> fehlt.</translation>
    </message>
    <message>
        <source> cannot be read.</source>
        <translation> kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source> does not open them: they were stored with another key, or they are damaged.</source>
        <translation> öffnet sie nicht: Sie wurden mit einem anderen Schlüssel gespeichert oder sind beschädigt.</translation>
    </message>
    <message>
        <source>with the right key file</source>
        <translation>mit der richtigen Schlüsseldatei</translation>
    </message>
    <message>
        <source>The desktop keyring does not answer.</source>
        <translation>Der Schlüsselbund des Desktops antwortet nicht.</translation>
    </message>
    <message>
        <source>The desktop keyring does not hold them, or it is locked.</source>
        <translation>Der Schlüsselbund des Desktops enthält sie nicht oder ist gesperrt.</translation>
    </message>
    <message>
        <source>once the keyring is back and unlocked</source>
        <translation>sobald der Schlüsselbund wieder da und entsperrt ist</translation>
    </message>
    <message>
        <source>

Enter these passwords again in the Options dialog. The stored values are kept as they are: %1 they can be read again.</source>
        <translation>

Geben Sie diese Passwörter in den Optionen erneut ein. Die gespeicherten Werte bleiben unverändert: %1 können sie wieder gelesen werden.</translation>
    </message>
    <message>
        <source> or </source>
        <translation> oder </translation>
    </message>
    <message>
        <source>Kestrom cannot read the stored passwords of %1.

%2</source>
        <translation>Kestrom kann die gespeicherten Passwörter von %1 nicht lesen.

%2</translation>
    </message>
    <message>
        <source>The settings file %1 was damaged. Kestrom kept what it could read of it; every other setting is back to its default.

The damaged file is kept as %2.</source>
        <translation>Die Einstellungsdatei %1 war beschädigt. Kestrom hat behalten, was es daraus lesen konnte; alle anderen Einstellungen sind wieder auf ihren Standardwerten.

Die beschädigte Datei wird als %2 aufbewahrt.</translation>
    </message>
</context>
<context>
    <name>kestrom::config::frmOptions</name>
    <message>
        <source>The help topic could not be shown.</source>
        <translation>Das Hilfethema konnte nicht angezeigt werden.</translation>
    </message>
    <message>
        <source>news</source>
        <translation>News</translation>
    </message>
    <message>
        <source>bounce mailbox</source>
        <translation>Rückläufer-Postfach</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Kestrom Options</source>
        <translation>Kestrom-Optionen</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>STARTTLS</source>
        <translation>STARTTLS</translation>
    </message>
    <message>
        <source>SSL/TLS</source>
        <translation>SSL/TLS</translation>
    </message>
    <message>
        <source> Mail </source>
        <translation> Mail </translation>
    </message>
    <message>
        <source>Outgoing &amp;Mail (SMTP) Server:</source>
        <translation>Server für ausgehende &amp;Mail (SMTP):</translation>
    </message>
    <message>
        <source>SMTP &amp;User Name:</source>
        <translation>SMTP-Ben&amp;utzername:</translation>
    </message>
    <message>
        <source>SMTP Pass&amp;word:</source>
        <translation>SMTP-Pass&amp;wort:</translation>
    </message>
    <message>
        <source>&amp;Incoming Mail (POP3) Server:</source>
        <translation>Server für e&amp;ingehende Mail (POP3):</translation>
    </message>
    <message>
        <source>&amp;POP3 User Name:</source>
        <translation>&amp;POP3-Benutzername:</translation>
    </message>
    <message>
        <source>POP3 Passwor&amp;d:</source>
        <translation>POP3-P&amp;asswort:</translation>
    </message>
    <message>
        <source>Remove re&amp;quests address:</source>
        <translation>Adresse &amp;für Abmeldungen:</translation>
    </message>
    <message>
        <source>Show the  &quot;Test Send&quot;  dialog before sending an email broadcast</source>
        <translation>Vor jedem Versand an Mail-Listen das Fenster  „Testversand“  zeigen</translation>
    </message>
    <message>
        <source>How do you want to handle global &quot;Remove&quot; requests?</source>
        <translation>Wie sollen globale „Remove“-Anfragen behandelt werden?</translation>
    </message>
    <message>
        <source>&amp;Treat all messages received by POP3 User Name as global &quot;Remove&quot; requests</source>
        <translation>Alle an den POP3-Benutzernamen gesendeten Nachrichten als globale „Remove“-Anfragen &amp;behandeln</translation>
    </message>
    <message>
        <source>&amp;Check for &quot;Remove&quot; in received message Subject lines</source>
        <translation>In den Betreffzeilen empfangener Nachrichten nach „Remove“ &amp;suchen</translation>
    </message>
    <message>
        <source> News </source>
        <translation> News </translation>
    </message>
    <message>
        <source>&amp;News (NNTP) Server:</source>
        <translation>&amp;News-Server (NNTP):</translation>
    </message>
    <message>
        <source>News Us&amp;er Name:</source>
        <translation>News-B&amp;enutzername:</translation>
    </message>
    <message>
        <source>News Passwo&amp;rd:</source>
        <translation>News-Passwo&amp;rt:</translation>
    </message>
    <message>
        <source>Trusted certificates &amp;file:</source>
        <translation>Vertrauenswürdige &amp;Zertifikate (Datei):</translation>
    </message>
    <message>
        <source>(the system&apos;s authorities only)</source>
        <translation>(nur die Zertifizierungsstellen des Systems)</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>Security None sends the SMTP, POP3 and news passwords unencrypted.</source>
        <translation>Mit Sicherheit „Keine“ werden die SMTP-, POP3- und News-Passwörter unverschlüsselt gesendet.</translation>
    </message>
    <message>
        <source>Trusted Certificates</source>
        <translation>Vertrauenswürdige Zertifikate</translation>
    </message>
    <message>
        <source>Certificates (*.pem *.crt);;All files (*)</source>
        <translation>Zertifikate (*.pem *.crt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>DKIM Private Key</source>
        <translation>Privater DKIM-Schlüssel</translation>
    </message>
    <message>
        <source>Keys (*.pem *.key *.private);;All files (*)</source>
        <translation>Schlüssel (*.pem *.key *.private);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Name:  %1
Type:  TXT
Value: %2</source>
        <translation>Name:  %1
Typ:   TXT
Wert:  %2</translation>
    </message>
    <message>
        <source> Bounces </source>
        <translation> Rückläufer </translation>
    </message>
    <message>
        <source>Mail that cannot be delivered comes back to the bounce address</source>
        <translation>Nicht zustellbare Mail kommt an die Rückläuferadresse zurück</translation>
    </message>
    <message>
        <source>&amp;Bounce address:</source>
        <translation>&amp;Rückläuferadresse:</translation>
    </message>
    <message>
        <source>(your Email address)</source>
        <translation>(Ihre E-Mail-Adresse)</translation>
    </message>
    <message>
        <source>Bounce &amp;mailbox (POP3):</source>
        <translation>Rückläufer-P&amp;ostfach (POP3):</translation>
    </message>
    <message>
        <source>Bounce &amp;user name:</source>
        <translation>Rückläufer-Ben&amp;utzername:</translation>
    </message>
    <message>
        <source>Bounce pass&amp;word:</source>
        <translation>Rückläufer-Pass&amp;wort:</translation>
    </message>
    <message>
        <source>Security None sends the bounce mailbox password unencrypted.</source>
        <translation>Mit Sicherheit „Keine“ wird das Passwort des Rückläufer-Postfachs unverschlüsselt gesendet.</translation>
    </message>
    <message>
        <source> DKIM signature </source>
        <translation> DKIM-Signatur </translation>
    </message>
    <message>
        <source>With all three set, every message sent is signed for the domain</source>
        <translation>Sind alle drei angegeben, wird jede gesendete Nachricht für die Domain signiert</translation>
    </message>
    <message>
        <source>Signing &amp;domain:</source>
        <translation>Signatur-&amp;Domain:</translation>
    </message>
    <message>
        <source>&amp;Selector:</source>
        <translation>&amp;Selektor:</translation>
    </message>
    <message>
        <source>Private &amp;key file:</source>
        <translation>&amp;Private Schlüsseldatei:</translation>
    </message>
    <message>
        <source>Brows&amp;e...</source>
        <translation>Durchsuch&amp;en...</translation>
    </message>
    <message>
        <source>C&amp;heck</source>
        <translation>Prü&amp;fen</translation>
    </message>
    <message>
        <source>Check shows the DNS record that publishes the key.</source>
        <translation>Prüfen zeigt den DNS-Eintrag, der den Schlüssel veröffentlicht.</translation>
    </message>
    <message>
        <source> Tell us about yourself </source>
        <translation> Angaben zu Ihrer Person </translation>
    </message>
    <message>
        <source>This information is used to identify you in outbound email messages</source>
        <translation>Diese Angaben kennzeichnen Sie in ausgehenden E-Mail-Nachrichten</translation>
    </message>
    <message>
        <source>Your &amp;Name:</source>
        <translation>Ihr &amp;Name:</translation>
    </message>
    <message>
        <source>Your &amp;Email:</source>
        <translation>Ihre &amp;E-Mail-Adresse:</translation>
    </message>
    <message>
        <source>Reply-to &amp;Address:</source>
        <translation>&amp;Antwortadresse:</translation>
    </message>
    <message>
        <source>Your &amp;Organization:</source>
        <translation>Ihre &amp;Organisation:</translation>
    </message>
    <message>
        <source> Custom header </source>
        <translation> Eigener Kopftext </translation>
    </message>
    <message>
        <source> Custom footer </source>
        <translation> Eigener Fußtext </translation>
    </message>
    <message>
        <source>This information will appear at the top of all outbound email messages</source>
        <translation>Dieser Text steht am Anfang aller ausgehenden E-Mail-Nachrichten</translation>
    </message>
    <message>
        <source>This information will appear underneath all outbound email messages</source>
        <translation>Dieser Text steht am Ende aller ausgehenden E-Mail-Nachrichten</translation>
    </message>
    <message>
        <source> Subscription profiles </source>
        <translation> Abonnementprofile </translation>
    </message>
    <message>
        <source>This information is used to configure the  &quot;Mail List Subscriptions by Email&quot;  feature</source>
        <translation>Diese Angaben richten die Funktion  „Abonnements von Mail-Listen per E-Mail“  ein</translation>
    </message>
    <message>
        <source>To setup Subscriptions by Email for the selected Mail List, enter the Mail Server (POP3) account that subscribe and unsubscribe requests will be sent to and the account password.</source>
        <translation>Um Abonnements per E-Mail für die ausgewählte Mail-Liste einzurichten, geben Sie das Konto auf dem Mailserver (POP3) an, an das An- und Abmeldungen gesendet werden, und sein Passwort.</translation>
    </message>
    <message>
        <source>&amp;Commit changes</source>
        <translation>Änderungen &amp;übernehmen</translation>
    </message>
    <message>
        <source>Your Email</source>
        <translation>Ihre E-Mail-Adresse</translation>
    </message>
    <message>
        <source>Reply-to Address</source>
        <translation>Antwortadresse</translation>
    </message>
    <message>
        <source>Remove requests address</source>
        <translation>Adresse für Abmeldungen</translation>
    </message>
    <message>
        <source>Bounce address</source>
        <translation>Rückläuferadresse</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid e-mail address. Enter the address itself in &quot;%2&quot;, such as name@example.org.</source>
        <translation>&quot;%1&quot; ist keine gültige E-Mail-Adresse. Geben Sie unter &quot;%2&quot; die Adresse selbst ein, etwa name@example.org.</translation>
    </message>
    <message>
        <source>You must select a Mail List before proceeding</source>
        <translation>Wählen Sie zuerst eine Mail-Liste aus</translation>
    </message>
    <message>
        <source>Commit changes</source>
        <translation>Änderungen übernehmen</translation>
    </message>
    <message>
        <source> and </source>
        <translation> und </translation>
    </message>
    <message>
        <source>  Servers    </source>
        <translation>  Server    </translation>
    </message>
    <message>
        <source>   Identity     </source>
        <translation>   Identität     </translation>
    </message>
    <message>
        <source>  Messages  </source>
        <translation>  Nachrichten  </translation>
    </message>
    <message>
        <source>Subscriptions</source>
        <translation>Abonnements</translation>
    </message>
    <message>
        <source>  Delivery  </source>
        <translation>  Zustellung  </translation>
    </message>
    <message>
        <source>Security None sends the %1 password unencrypted.</source>
        <translation>Mit Sicherheit „Keine“ wird das %1-Passwort unverschlüsselt gesendet.</translation>
    </message>
    <message>
        <source>Security None sends the %1 passwords unencrypted.</source>
        <translation>Mit Sicherheit „Keine“ werden die %1-Passwörter unverschlüsselt gesendet.</translation>
    </message>
    <message>
        <source>a minute</source>
        <translation>pro Minute</translation>
    </message>
    <message>
        <source>an hour</source>
        <translation>pro Stunde</translation>
    </message>
    <message>
        <source>a day</source>
        <translation>pro Tag</translation>
    </message>
    <message>
        <source>at once</source>
        <translation>auf einmal</translation>
    </message>
    <message>
        <source>&amp;Limits (0 = none):</source>
        <translation>&amp;Grenzen (0 = keine):</translation>
    </message>
    <message>
        <source>&amp;Soft bounces that refuse an address:</source>
        <translation>&amp;Vorübergehende Unzustellbarkeiten, die eine Adresse sperren:</translation>
    </message>
    <message>
        <source>within</source>
        <translation>innerhalb von</translation>
    </message>
    <message>
        <source>days</source>
        <translation>Tagen</translation>
    </message>
</context>
<context>
    <name>kestrom::database::Messages</name>
    <message>
        <source>An address cannot hold a NUL character.</source>
        <translation>Eine Adresse darf kein NUL-Zeichen enthalten.</translation>
    </message>
    <message>
        <source>The file </source>
        <translation>Die Datei </translation>
    </message>
    <message>
        <source> is not a Kestrom database.</source>
        <translation> ist keine Kestrom-Datenbank.</translation>
    </message>
    <message>
        <source>The folder </source>
        <translation>Der Ordner </translation>
    </message>
    <message>
        <source> cannot be created.</source>
        <translation> kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Table &apos;</source>
        <translation>Die Tabelle &apos;</translation>
    </message>
    <message>
        <source>&apos; already exists.</source>
        <translation>&apos; ist bereits vorhanden.</translation>
    </message>
    <message>
        <source> already exists.</source>
        <translation> ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>The database file is damaged and could not be repaired: </source>
        <translation>Die Datenbankdatei ist beschädigt und konnte nicht repariert werden: </translation>
    </message>
</context>
<context>
    <name>kestrom::database::frmDBTool</name>
    <message>
        <source>Database Tool</source>
        <translation>Datenbankwerkzeug</translation>
    </message>
    <message>
        <source>Compacting Lists Database.  Please wait...</source>
        <translation>Die Listendatenbank wird komprimiert.  Bitte warten...</translation>
    </message>
    <message>
        <source>Repairing Lists Database.  Please wait...</source>
        <translation>Die Listendatenbank wird repariert.  Bitte warten...</translation>
    </message>
    <message>
        <source>Lists Database compacted successfully</source>
        <translation>Listendatenbank erfolgreich komprimiert</translation>
    </message>
    <message>
        <source>Lists Database repaired successfully</source>
        <translation>Listendatenbank erfolgreich repariert</translation>
    </message>
    <message>
        <source>The database is already in use by another application.
Make sure the database is closed, then try again.</source>
        <translation>Die Datenbank wird bereits von einer anderen Anwendung verwendet.
Schließen Sie die Datenbank dort und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>kestrom::database::frmNewList</name>
    <message>
        <source> New Mail List</source>
        <translation> Neue Mail-Liste</translation>
    </message>
    <message>
        <source>Type in the name of the new Mail List, then click on  &quot;OK&quot;</source>
        <translation>Geben Sie den Namen der neuen Mail-Liste ein und klicken Sie dann auf  &quot;OK&quot;</translation>
    </message>
    <message>
        <source>New Mail List</source>
        <translation>Neue Mail-Liste</translation>
    </message>
    <message>
        <source>You must enter a Mail List name before proceeding.</source>
        <translation>Geben Sie zuerst den Namen einer Mail-Liste ein.</translation>
    </message>
    <message>
        <source>&quot;  is not a valid Mail List name.</source>
        <translation>&quot;  ist kein gültiger Name für eine Mail-Liste.</translation>
    </message>
    <message>
        <source>&quot;  is the name of a table of Kestrom&apos;s own. Please choose another Mail List name.</source>
        <translation>&quot;  ist der Name einer Tabelle von Kestrom selbst. Bitte wählen Sie einen anderen Namen für die Mail-Liste.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>kestrom::database::frmProps</name>
    <message>
        <source>Mail List Properties</source>
        <translation>Eigenschaften der Mail-Liste</translation>
    </message>
    <message>
        <source>Mail List Name:</source>
        <translation>Name der Mail-Liste:</translation>
    </message>
    <message>
        <source>Address Count:</source>
        <translation>Anzahl der Adressen:</translation>
    </message>
    <message>
        <source>Date Created:</source>
        <translation>Angelegt am:</translation>
    </message>
    <message>
        <source>Last Modified:</source>
        <translation>Zuletzt geändert:</translation>
    </message>
    <message>
        <source>Number Sent:</source>
        <translation>Anzahl gesendet:</translation>
    </message>
    <message>
        <source>&amp;Done</source>
        <translation>&amp;Fertig</translation>
    </message>
</context>
<context>
    <name>kestrom::database::frmRefused</name>
    <message>
        <source>Refused Addresses</source>
        <translation>Abgelehnte Adressen</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>Antwort</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>&amp;Remove from all lists</source>
        <translation>Aus allen Listen &amp;entfernen</translation>
    </message>
    <message>
        <source>&amp;Store as remove requests</source>
        <translation>Als Austragungswünsche &amp;speichern</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Freigeben</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>%1 addresses refused for good; %2 selected.</source>
        <translation>%1 Adressen endgültig abgelehnt; %2 ausgewählt.</translation>
    </message>
    <message>
        <source>Delete the %1 selected addresses from every Mail List? They stay refused.</source>
        <translation>Die %1 ausgewählten Adressen aus jeder Mail-Liste löschen? Sie bleiben abgelehnt.</translation>
    </message>
    <message>
        <source>The %1 addresses were deleted from every Mail List.</source>
        <translation>Die %1 Adressen wurden aus jeder Mail-Liste gelöscht.</translation>
    </message>
    <message>
        <source>The %1 addresses were stored as remove requests.</source>
        <translation>Die %1 Adressen wurden als Austragungswünsche gespeichert.</translation>
    </message>
    <message>
        <source>The %1 addresses were cleared: broadcasts send to them again.</source>
        <translation>Die %1 Adressen wurden freigegeben: Sendungen gehen wieder an sie.</translation>
    </message>
    <message>
        <source>A Mail List is being imported or sent to.
Wait until it has ended, then try again.</source>
        <translation>Eine Mail-Liste wird gerade importiert oder beschickt.
Warten Sie, bis das beendet ist, und versuchen Sie es dann erneut.</translation>
    </message>
</context>
<context>
    <name>kestrom::database::frmRename</name>
    <message>
        <source> Rename Mail List</source>
        <translation> Mail-Liste umbenennen</translation>
    </message>
    <message>
        <source>Enter name below, then click on &quot;Ok&quot; to continue.</source>
        <translation>Geben Sie unten den Namen ein und klicken Sie dann auf „OK“, um fortzufahren.</translation>
    </message>
    <message>
        <source>Rename List</source>
        <translation>Liste umbenennen</translation>
    </message>
    <message>
        <source>You must enter a Mail List name before proceeding.</source>
        <translation>Geben Sie zuerst den Namen einer Mail-Liste ein.</translation>
    </message>
    <message>
        <source>A Mail List named  &quot;</source>
        <translation>Eine Mail-Liste namens  &quot;</translation>
    </message>
    <message>
        <source>&quot;  already exists.</source>
        <translation>&quot;  ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>kestrom::exports::ExportTexts</name>
    <message>
        <source>Mail List Export</source>
        <translation>Export von Mail-Listen</translation>
    </message>
    <message>
        <source>Cannot open Text File  &quot;</source>
        <translation>Die Textdatei kann nicht geöffnet werden:  &quot;</translation>
    </message>
    <message>
        <source>Cannot open output File  &quot;</source>
        <translation>Die Ausgabedatei kann nicht geöffnet werden:  &quot;</translation>
    </message>
    <message>
        <source>Cannot open temporary output file in  &quot;</source>
        <translation>Die temporäre Ausgabedatei kann nicht angelegt werden in  &quot;</translation>
    </message>
    <message>
        <source> The export stopped part-way: what was written before the failure stays in  &quot;</source>
        <translation> Der Export brach mittendrin ab: Was vor dem Fehler geschrieben wurde, bleibt in  &quot;</translation>
    </message>
    <message>
        <source> (not a regular file).</source>
        <translation> (keine gewöhnliche Datei).</translation>
    </message>
</context>
<context>
    <name>kestrom::exports::frmExport</name>
    <message>
        <source>Mail List Export Wizard</source>
        <translation>Assistent für den Export von Mail-Listen</translation>
    </message>
    <message>
        <source>Formatting group. Please wait.</source>
        <translation>Die Gruppe wird formatiert. Bitte warten.</translation>
    </message>
    <message>
        <source>This Wizard will help you to export email  addresses from one or several of your Kestrom Mail LIsts to a supported external file format , so that you can send broadcasts from your existing Internet email client software.</source>
        <translation>Dieser Assistent exportiert E-Mail-Adressen aus einer oder mehreren Ihrer Kestrom-Mail-Listen in ein unterstütztes Dateiformat, damit Sie Rundsendungen auch aus Ihrem gewohnten E-Mail-Programm versenden können.</translation>
    </message>
    <message>
        <source>Choose the output file format for the Mail List Export, then click on  </source>
        <translation>Wählen Sie das Ausgabeformat für den Export und klicken Sie dann auf  </translation>
    </message>
    <message>
        <source>  to continue.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>Enter the name of the Export File and select a delimiter type.  Click on </source>
        <translation>Geben Sie den Namen der Exportdatei ein und wählen Sie ein Trennzeichen.  Klicken Sie dann auf </translation>
    </message>
    <message>
        <source> to continue.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>Enter the name of the Export File,  then click on </source>
        <translation>Geben Sie den Namen der Exportdatei ein und klicken Sie dann auf </translation>
    </message>
    <message>
        <source>Choose the Mail List(s) you want to export,  then click on </source>
        <translation>Wählen Sie die Mail-Liste(n) für den Export und klicken Sie dann auf </translation>
    </message>
    <message>
        <source>Lightweight Directory Interchange (LDIF)</source>
        <translation>Lightweight Directory Interchange (LDIF)</translation>
    </message>
    <message>
        <source>Delimited Text</source>
        <translation>Text mit Trennzeichen</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>Delimiter</source>
        <translation>Trennzeichen</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tabulator</translation>
    </message>
    <message>
        <source>Comma</source>
        <translation>Komma</translation>
    </message>
    <message>
        <source>Other:</source>
        <translation>Anderes:</translation>
    </message>
    <message>
        <source>Semicolon</source>
        <translation>Semikolon</translation>
    </message>
    <message>
        <source>Colon</source>
        <translation>Doppelpunkt</translation>
    </message>
    <message>
        <source>New Line</source>
        <translation>Zeilenumbruch</translation>
    </message>
    <message>
        <source>Export results</source>
        <translation>Ergebnisse des Exports</translation>
    </message>
    <message>
        <source>Addresses to export :</source>
        <translation>Zu exportierende Adressen:</translation>
    </message>
    <message>
        <source>Total exported:</source>
        <translation>Insgesamt exportiert:</translation>
    </message>
    <message>
        <source>Mail List:</source>
        <translation>Mail-Liste:</translation>
    </message>
    <message>
        <source>&lt; Back</source>
        <translation>&lt; Zurück</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>You must choose an Export File before proceeding.</source>
        <translation>Wählen Sie zuerst eine Exportdatei aus.</translation>
    </message>
    <message>
        <source>You must select one or more Mail Lists before proceeding.</source>
        <translation>Wählen Sie zuerst eine oder mehrere Mail-Listen aus.</translation>
    </message>
    <message>
        <source>There are no Mail Lists to export. Use the Mail
List Import Wizard to create Kestrom Mail Lists.</source>
        <translation>Es gibt keine Mail-Listen zum Exportieren. Legen Sie mit dem
Import-Assistenten Kestrom-Mail-Listen an.</translation>
    </message>
    <message>
        <source>Mail List Export</source>
        <translation>Export von Mail-Listen</translation>
    </message>
    <message>
        <source>Text File (*.txt);;All Files (*)</source>
        <translation>Textdatei (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>LDIF File (*.ldif);;All Files (*)</source>
        <translation>LDIF-Datei (*.ldif);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>Exportdatei</translation>
    </message>
    <message>
        <source>no address</source>
        <translation>keine Adresse</translation>
    </message>
    <message>
        <source> Click on Done to return to the Kestrom main window.</source>
        <translation> Klicken Sie auf Fertig, um zum Kestrom-Hauptfenster zurückzukehren.</translation>
    </message>
    <message>
        <source>The Mail List Export was cancelled: </source>
        <translation>Der Export der Mail-Listen wurde abgebrochen: </translation>
    </message>
    <message>
        <source> went into</source>
        <translation> gingen in</translation>
    </message>
    <message>
        <source>The Mail List Export failed: </source>
        <translation>Der Export der Mail-Listen ist fehlgeschlagen: </translation>
    </message>
    <message>
        <source> address</source>
        <translation> Adresse</translation>
    </message>
    <message>
        <source> addresses</source>
        <translation> Adressen</translation>
    </message>
    <message>
        <source> reached</source>
        <translation> erreichten</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>The Mail List Export is complete: </source>
        <translation>Der Export der Mail-Listen ist abgeschlossen: </translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Weiter &gt;</translation>
    </message>
</context>
<context>
    <name>kestrom::filters::FilterTexts</name>
    <message>
        <source>Row </source>
        <translation>Zeile </translation>
    </message>
    <message>
        <source> of the filter conditions holds  &quot;</source>
        <translation> der Filterbedingungen enthält  &quot;</translation>
    </message>
    <message>
        <source>&quot;, which is not one of its choices.
Choose one of </source>
        <translation>&quot;, was keine ihrer Auswahlmöglichkeiten ist.
Wählen Sie zuerst eine von </translation>
    </message>
    <message>
        <source> before proceeding.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>You must supply a Target Mail List name before proceeding.</source>
        <translation>Geben Sie zuerst den Namen einer Ziel-Mail-Liste an.</translation>
    </message>
    <message>
        <source>Kestrom Filters</source>
        <translation>Kestrom-Filter</translation>
    </message>
</context>
<context>
    <name>kestrom::filters::FiltersPage</name>
    <message>
        <source>Use this form to filter the contents of one or more Mail Lists into another Mail List.</source>
        <translation>Mit diesem Formular filtern Sie den Inhalt einer oder mehrerer Mail-Listen in eine andere Mail-Liste.</translation>
    </message>
    <message>
        <source>Mail lists</source>
        <translation>Mail-Listen</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>New list</source>
        <translation>Neue Liste</translation>
    </message>
    <message>
        <source>Current lists</source>
        <translation>Vorhandene Listen</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Go &gt;&gt;</source>
        <translation>&amp;Los &gt;&gt;</translation>
    </message>
    <message>
        <source>You must supply at least one Source Mail List name before proceeding.</source>
        <translation>Geben Sie zuerst mindestens eine Quell-Mail-Liste an.</translation>
    </message>
    <message>
        <source>Kestrom Filters</source>
        <translation>Kestrom-Filter</translation>
    </message>
    <message>
        <source>Copied </source>
        <translation>Kopiert: </translation>
    </message>
    <message>
        <source> unique addresses into Mail List:  </source>
        <translation> eindeutige Adressen in die Mail-Liste:  </translation>
    </message>
    <message>
        <source>Kestrom Filter</source>
        <translation>Kestrom-Filter</translation>
    </message>
</context>
<context>
    <name>kestrom::filters::frmFilter</name>
    <message>
        <source>Filters</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Source Mail List:</source>
        <translation>Quell-Mail-Liste:</translation>
    </message>
    <message>
        <source>Filtered addresses:  </source>
        <translation>Gefilterte Adressen:  </translation>
    </message>
    <message>
        <source>Duplicates removed:  </source>
        <translation>Entfernte Duplikate:  </translation>
    </message>
</context>
<context>
    <name>kestrom::import::ImportTexts</name>
    <message>
        <source>No Email addresses were found below </source>
        <translation>Es wurden keine E-Mail-Adressen gefunden unterhalb von </translation>
    </message>
    <message>
        <source>. You
<byte value="xd"/>may want to try different import filters, another search base or another attribute.</source>
        <translation>. Sie
<byte value="xd"/>können andere Importfilter, eine andere Suchbasis oder ein anderes Attribut versuchen.</translation>
    </message>
    <message>
        <source>This Import attempt has failed. Please check the values
<byte value="xd"/>that you supplied for Import Filtering, then try again.
<byte value="xd"/></source>
        <translation>Dieser Import ist fehlgeschlagen. Bitte prüfen Sie die Werte,
<byte value="xd"/>die Sie für die Importfilter angegeben haben, und versuchen Sie es erneut.
<byte value="xd"/></translation>
    </message>
    <message>
        <source>ODBC Data Sources</source>
        <translation>ODBC-Datenquellen</translation>
    </message>
    <message>
        <source>Registry Enum Error</source>
        <translation>Fehler beim Aufzählen der Registrierungen</translation>
    </message>
    <message>
        <source>ODBC Connect Error</source>
        <translation>ODBC-Verbindungsfehler</translation>
    </message>
    <message>
        <source>Open Data Source</source>
        <translation>Datenquelle öffnen</translation>
    </message>
    <message>
        <source>SQLite (*.db *.sqlite *.sqlite3);;MS Access (*.mdb);;dBASE (*.dbf);;Paradox (*.db);;Foxpro (*.dbf);;All Files (*)</source>
        <translation>SQLite (*.db *.sqlite *.sqlite3);;MS Access (*.mdb);;dBASE (*.dbf);;Paradox (*.db);;Foxpro (*.dbf);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The field &quot;%1&quot; of filter row %2 is not a field of this table.</source>
        <translation>Das Feld „%1“ in Filterzeile %2 ist kein Feld dieser Tabelle.</translation>
    </message>
    <message>
        <source>The connector before filter row %1 must be And or Or.</source>
        <translation>Die Verknüpfung vor Filterzeile %1 muss And oder Or sein.</translation>
    </message>
    <message>
        <source>Select the Email Address field first.</source>
        <translation>Wählen Sie zuerst das Feld mit der E-Mail-Adresse aus.</translation>
    </message>
    <message>
        <source>The Data Source you selected does not contain named fields.
<byte value="xd"/>If this is a text file, please use the Text File Import option.
<byte value="xd"/>Otherwise, select a different data source.</source>
        <translation>Die gewählte Datenquelle enthält keine benannten Felder.
<byte value="xd"/>Ist es eine Textdatei, verwenden Sie bitte den Import aus einer Textdatei.
<byte value="xd"/>Wählen Sie sonst eine andere Datenquelle.</translation>
    </message>
    <message>
        <source>Invalid Data Source</source>
        <translation>Ungültige Datenquelle</translation>
    </message>
    <message>
        <source>Kestrom Import</source>
        <translation>Kestrom-Import</translation>
    </message>
    <message>
        <source>No Email addresses were found in </source>
        <translation>Es wurden keine E-Mail-Adressen gefunden in </translation>
    </message>
    <message>
        <source>. You
<byte value="xd"/>may want to try different import filters or another table.</source>
        <translation>. Sie
<byte value="xd"/>können andere Importfilter oder eine andere Tabelle versuchen.</translation>
    </message>
    <message>
        <source>This Import attempt has failed. Please check the values
<byte value="xd"/>that you supplied for Import Filtering, then try again.</source>
        <translation>Dieser Import ist fehlgeschlagen. Bitte prüfen Sie die Werte,
<byte value="xd"/>die Sie für die Importfilter angegeben haben, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>No Email addresses were found in  &quot;</source>
        <translation>In  &quot;</translation>
    </message>
    <message>
        <source>&quot;.  If you feel Kestrom
should have found one or more Email addresses in this file, you may
wish to check the Delimiter type and try again.</source>
        <translation>&quot;  wurden keine E-Mail-Adressen gefunden. Wenn Kestrom Ihrer Meinung nach
in dieser Datei E-Mail-Adressen hätte finden sollen, prüfen Sie das
Trennzeichen und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Directory Server Import</source>
        <translation>Import vom Verzeichnisserver</translation>
    </message>
    <message>
        <source>Text File Import</source>
        <translation>Import aus Textdatei</translation>
    </message>
</context>
<context>
    <name>kestrom::import::NewsTexts</name>
    <message>
        <source>The group list is too long.</source>
        <translation>Die Gruppenliste ist zu lang.</translation>
    </message>
    <message>
        <source>Contacting News Server...</source>
        <translation>Verbindung zum News-Server...</translation>
    </message>
    <message>
        <source>The news server&apos;s list has more than %L1 groups. The first %L1 are kept in the default list of News Groups.</source>
        <translation>Die Liste des News-Servers hat mehr als %L1 Gruppen. Die ersten %L1 werden in der Standardliste der Newsgroups behalten.</translation>
    </message>
    <message>
        <source>News Async Error</source>
        <translation>Asynchroner News-Fehler</translation>
    </message>
    <message>
        <source>Kestrom Import</source>
        <translation>Kestrom-Import</translation>
    </message>
    <message>
        <source>News Server  &quot;</source>
        <translation>Der News-Server  &quot;</translation>
    </message>
    <message>
        <source>&quot;  is not known to your 
Internet Domain Name Service.</source>
        <translation>&quot;  ist Ihrem 
Domain Name Service nicht bekannt.</translation>
    </message>
    <message>
        <source>You do not have permission to access News host  &quot;</source>
        <translation>Sie haben keine Berechtigung für den News-Server  &quot;</translation>
    </message>
</context>
<context>
    <name>kestrom::import::frmDefNews</name>
    <message>
        <source>Loading News Groups...</source>
        <translation>Newsgroups werden geladen...</translation>
    </message>
    <message>
        <source>Retrieving the default list of News Groups. Please wait...</source>
        <translation>Die Standardliste der Newsgroups wird abgerufen. Bitte warten...</translation>
    </message>
</context>
<context>
    <name>kestrom::import::frmGetNews</name>
    <message>
        <source>Contacting News Server...</source>
        <translation>Verbindung zum News-Server...</translation>
    </message>
    <message>
        <source>Updating default newsgroups list. This will take several minutes. Please wait...</source>
        <translation>Die Standardliste der Newsgroups wird aktualisiert. Das dauert einige Minuten. Bitte warten...</translation>
    </message>
    <message>
        <source>New Newsgroups</source>
        <translation>Neue Newsgroups</translation>
    </message>
    <message>
        <source>Server Newsgroups</source>
        <translation>Newsgroups des Servers</translation>
    </message>
</context>
<context>
    <name>kestrom::import::frmImport</name>
    <message>
        <source>Mail List Import Wizard</source>
        <translation>Assistent für den Import von Mail-Listen</translation>
    </message>
    <message>
        <source>Kestrom Import</source>
        <translation>Kestrom-Import</translation>
    </message>
    <message>
        <source>You must select a Source Field before proceeding.</source>
        <translation>Wählen Sie zuerst ein Quellfeld aus.</translation>
    </message>
    <message>
        <source>You must select a Table before proceeding.</source>
        <translation>Wählen Sie zuerst eine Tabelle aus.</translation>
    </message>
    <message>
        <source>Set target list</source>
        <translation>Zielliste festlegen</translation>
    </message>
    <message>
        <source>There are no External Data Sources listed in the ODBC data source files. If you think
you have received this message in error, notify your System Administrator.</source>
        <translation>In den ODBC-Datenquelldateien sind keine externen Datenquellen eingetragen. Wenn Sie
diese Meldung für einen Irrtum halten, wenden Sie sich an Ihre Systemverwaltung.</translation>
    </message>
    <message>
        <source>A valid News Server name or IP address is required</source>
        <translation>Ein gültiger Name oder eine gültige IP-Adresse des News-Servers ist erforderlich</translation>
    </message>
    <message>
        <source>Connect Error</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>You must select one or more News groups before proceeding.</source>
        <translation>Wählen Sie zuerst eine oder mehrere Newsgroups aus.</translation>
    </message>
    <message>
        <source>You must supply a Mail List name or select an
existing one from the list</source>
        <translation>Geben Sie den Namen einer Mail-Liste an oder wählen Sie
eine vorhandene aus der Liste</translation>
    </message>
    <message>
        <source>You must supply an Import Source File name before proceeding.</source>
        <translation>Geben Sie zuerst den Namen der Importdatei an.</translation>
    </message>
    <message>
        <source>Import Text File</source>
        <translation>Textdatei importieren</translation>
    </message>
    <message>
        <source>There are no Subscription Lists configured.  You will need to
 add a Subscription List Profile using the  &quot;Options&quot;  dialog.</source>
        <translation>Es sind keine Abonnementlisten eingerichtet.  Legen Sie zuerst
 in den  „Optionen“  ein Abonnementprofil an.</translation>
    </message>
    <message>
        <source>Subscriptions by Email</source>
        <translation>Abonnements per E-Mail</translation>
    </message>
    <message>
        <source>You must select an External Data Source before proceeding.</source>
        <translation>Wählen Sie zuerst eine externe Datenquelle aus.</translation>
    </message>
    <message>
        <source>Newsgroup: </source>
        <translation>Newsgroup: </translation>
    </message>
    <message>
        <source>Subscription List: </source>
        <translation>Abonnementliste: </translation>
    </message>
    <message>
        <source>Kestrom is unable to connect to the Network Server at this
time. If you use a modem to connect to the network, try
re-dialing, then run the Import Mail List Wizard again.
You should also make sure that the server name on the
Options-&gt;Servers Tab is valid.</source>
        <translation>Kestrom kann zurzeit keine Verbindung zum Netzwerkserver
herstellen. Wenn Sie sich über ein Modem verbinden, wählen Sie
sich neu ein und starten Sie den Import-Assistenten erneut.
Prüfen Sie auch den Servernamen unter
Optionen-&gt;Server.</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>Zeitüberschreitung der Verbindung</translation>
    </message>
    <message>
        <source>Open Text File</source>
        <translation>Textdatei öffnen</translation>
    </message>
    <message>
        <source>Text File (*.txt);;All Files (*)</source>
        <translation>Textdatei (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>A valid Directory Server name or IP address is required</source>
        <translation>Ein gültiger Name oder eine gültige IP-Adresse des Verzeichnisservers ist erforderlich</translation>
    </message>
    <message>
        <source>The port must be a number from 1 to 65535; leave it empty for the standard port.</source>
        <translation>Der Port muss eine Zahl von 1 bis 65535 sein; für den Standardport bleibt das Feld leer.</translation>
    </message>
    <message>
        <source>The bind name needs its password. Leave both empty to search the directory anonymously.</source>
        <translation>Der Bind-Name braucht sein Passwort. Lassen Sie beide leer, um das Verzeichnis anonym zu durchsuchen.</translation>
    </message>
    <message>
        <source>You must supply a Search Base before proceeding. Click on &quot;Browse&quot; to list the directory&apos;s naming contexts.</source>
        <translation>Geben Sie zuerst eine Suchbasis an. Klicken Sie auf „Durchsuchen“, um die Namenskontexte des Verzeichnisses aufzulisten.</translation>
    </message>
    <message>
        <source>You must select the attribute that holds the Email addresses before proceeding.</source>
        <translation>Wählen Sie zuerst das Attribut aus, das die E-Mail-Adressen enthält.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not the name of an attribute.</source>
        <translation>&quot;%1&quot; ist nicht der Name eines Attributs.</translation>
    </message>
    <message>
        <source>The attribute &quot;%1&quot; of filter row %2 is not the name of an attribute.</source>
        <translation>Das Attribut „%1“ in Filterzeile %2 ist nicht der Name eines Attributs.</translation>
    </message>
    <message>
        <source>Search Base: </source>
        <translation>Suchbasis: </translation>
    </message>
    <message>
        <source>This Wizard will help you to easily harvest Email  addresses from any one of numerous sources, then import them into a Kestrom Mail List.  You may add this data to an existing Mail List, or create a new one. To continue, click on &quot;Next.&quot;</source>
        <translation>Dieser Assistent sammelt E-Mail-Adressen aus einer von vielen Quellen und importiert sie in eine Kestrom-Mail-Liste.  Sie können sie einer vorhandenen Mail-Liste hinzufügen oder eine neue anlegen. Klicken Sie auf „Weiter“, um fortzufahren.</translation>
    </message>
    <message>
        <source>Choose one of the available Mail List Import types from the list below, then click on &quot;Next&quot; to continue.</source>
        <translation>Wählen Sie unten eine der verfügbaren Importarten aus und klicken Sie dann auf „Weiter“.</translation>
    </message>
    <message>
        <source>Internet News</source>
        <translation>Internet-News</translation>
    </message>
    <message>
        <source>External Data Source</source>
        <translation>Externe Datenquelle</translation>
    </message>
    <message>
        <source>Directory Server</source>
        <translation>Verzeichnisserver</translation>
    </message>
    <message>
        <source>Text File</source>
        <translation>Textdatei</translation>
    </message>
    <message>
        <source>Enter the host name or Internet (IP) address of your News server below, then click on &quot;Next&quot; to retrieve a list of available News Groups</source>
        <translation>Geben Sie unten den Hostnamen oder die IP-Adresse Ihres News-Servers ein und klicken Sie dann auf „Weiter“, um die verfügbaren Newsgroups abzurufen</translation>
    </message>
    <message>
        <source>News server name:</source>
        <translation>Name des News-Servers:</translation>
    </message>
    <message>
        <source>Download list from News Server</source>
        <translation>Liste vom News-Server laden</translation>
    </message>
    <message>
        <source>The list below contains News groups from which Email addresses can be harvested. Select one or more groups, then click on &quot;Next.&quot;</source>
        <translation>Die Liste unten enthält Newsgroups, aus denen E-Mail-Adressen gesammelt werden können. Wählen Sie eine oder mehrere Gruppen und klicken Sie dann auf „Weiter“.</translation>
    </message>
    <message>
        <source>Set the target Mail List, then click on &quot;Next&quot; to continue</source>
        <translation>Legen Sie die Ziel-Mail-Liste fest und klicken Sie dann auf „Weiter“</translation>
    </message>
    <message>
        <source>Choose an existing list:</source>
        <translation>Vorhandene Liste wählen:</translation>
    </message>
    <message>
        <source>Operation completed. Click on  &quot;Done&quot;  to return to the main window.</source>
        <translation>Vorgang abgeschlossen. Klicken Sie auf  „Fertig“, um zum Hauptfenster zurückzukehren.</translation>
    </message>
    <message>
        <source>Newsgroup:</source>
        <translation>Newsgroup:</translation>
    </message>
    <message>
        <source>Import results</source>
        <translation>Ergebnisse des Imports</translation>
    </message>
    <message>
        <source>Addresses found:</source>
        <translation>Gefundene Adressen:</translation>
    </message>
    <message>
        <source>Duplicate/illegal addresses:</source>
        <translation>Doppelte/ungültige Adressen:</translation>
    </message>
    <message>
        <source>Duplicates percentage (%):</source>
        <translation>Anteil der Duplikate (%):</translation>
    </message>
    <message>
        <source>Total addresses imported:</source>
        <translation>Insgesamt importierte Adressen:</translation>
    </message>
    <message>
        <source>Select a table to import from, then click on &quot;Next.&quot;</source>
        <translation>Wählen Sie die Tabelle, aus der importiert wird, und klicken Sie dann auf &quot;Weiter&quot;.</translation>
    </message>
    <message>
        <source>Available tables:</source>
        <translation>Verfügbare Tabellen:</translation>
    </message>
    <message>
        <source>Select the Email Address field , then click on &quot;Next.&quot;  To set import filters, click on &quot;Advanced options.&quot;</source>
        <translation>Wählen Sie das Feld mit der E-Mail-Adresse und klicken Sie dann auf „Weiter“.  Importfilter legen Sie unter „Erweitert“ fest.</translation>
    </message>
    <message>
        <source>Available fields:</source>
        <translation>Verfügbare Felder:</translation>
    </message>
    <message>
        <source>&amp;Advanced</source>
        <translation>&amp;Erweitert</translation>
    </message>
    <message>
        <source>Select an external data source,  then click on  &quot;Next&quot;  to continue.</source>
        <translation>Wählen Sie eine externe Datenquelle und klicken Sie dann auf  „Weiter“.</translation>
    </message>
    <message>
        <source>Available data sources:</source>
        <translation>Verfügbare Datenquellen:</translation>
    </message>
    <message>
        <source>Enter the name of the Import File and select a delimiter (optional), Click on &quot;Next&quot; to continue.</source>
        <translation>Geben Sie den Namen der Importdatei ein und wählen Sie (wahlweise) ein Trennzeichen. Klicken Sie dann auf „Weiter“.</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>Delimiter</source>
        <translation>Trennzeichen</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tabulator</translation>
    </message>
    <message>
        <source>Comma</source>
        <translation>Komma</translation>
    </message>
    <message>
        <source>Colon</source>
        <translation>Doppelpunkt</translation>
    </message>
    <message>
        <source>Semicolon</source>
        <translation>Semikolon</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Leerzeichen</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Other:</source>
        <translation>Anderes:</translation>
    </message>
    <message>
        <source>Brackets</source>
        <translation>Klammern</translation>
    </message>
    <message>
        <source>Select the target Subscription List,  then click on  &quot;Next&quot;  to continue.</source>
        <translation>Wählen Sie die Ziel-Abonnementliste und klicken Sie dann auf  „Weiter“.</translation>
    </message>
    <message>
        <source>Available Subscription Lists:</source>
        <translation>Verfügbare Abonnementlisten:</translation>
    </message>
    <message>
        <source>Enter the host name or Internet (IP) address of your Directory Server and how to reach it. Give a bind name and its password only if the directory asks for them, then click on &quot;Next.&quot;</source>
        <translation>Geben Sie den Hostnamen oder die IP-Adresse Ihres Verzeichnisservers ein und wie er erreicht wird. Einen Bind-Namen und sein Passwort nur, wenn das Verzeichnis sie verlangt; klicken Sie dann auf „Weiter“.</translation>
    </message>
    <message>
        <source>STARTTLS</source>
        <translation>STARTTLS</translation>
    </message>
    <message>
        <source>SSL/TLS</source>
        <translation>SSL/TLS</translation>
    </message>
    <message>
        <source>Server name:</source>
        <translation>Servername:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Security:</source>
        <translation>Sicherheit:</translation>
    </message>
    <message>
        <source>Bind name:</source>
        <translation>Bind-Name:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Security None sends the bind password unencrypted.</source>
        <translation>Mit Sicherheit „Keine“ wird das Bind-Passwort unverschlüsselt gesendet.</translation>
    </message>
    <message>
        <source>Enter the search base, or click on &quot;Browse&quot; to list the directory&apos;s naming contexts and pick one. Choose the scope of the search, then click on &quot;Next.&quot;</source>
        <translation>Geben Sie die Suchbasis ein oder klicken Sie auf „Durchsuchen“, um die Namenskontexte des Verzeichnisses aufzulisten und einen zu wählen. Wählen Sie den Bereich der Suche und klicken Sie dann auf „Weiter“.</translation>
    </message>
    <message>
        <source>Search base:</source>
        <translation>Suchbasis:</translation>
    </message>
    <message>
        <source>Naming contexts:</source>
        <translation>Namenskontexte:</translation>
    </message>
    <message>
        <source>Scope</source>
        <translation>Bereich</translation>
    </message>
    <message>
        <source>Base entry</source>
        <translation>Basiseintrag</translation>
    </message>
    <message>
        <source>One level</source>
        <translation>Eine Ebene</translation>
    </message>
    <message>
        <source>Subtree</source>
        <translation>Teilbaum</translation>
    </message>
    <message>
        <source>Select the attribute that holds the Email addresses, then click on &quot;Next.&quot;</source>
        <translation>Wählen Sie das Attribut mit den E-Mail-Adressen und klicken Sie dann auf &quot;Weiter&quot;.</translation>
    </message>
    <message>
        <source>Address attribute:</source>
        <translation>Adressattribut:</translation>
    </message>
    <message>
        <source>Attributes of the entries:</source>
        <translation>Attribute der Einträge:</translation>
    </message>
    <message>
        <source>To import only some of the entries, set up to four conditions on their attributes, then click on &quot;Next.&quot; With no attribute in the first row every entry is imported.</source>
        <translation>Um nur einen Teil der Einträge zu importieren, legen Sie bis zu vier Bedingungen für ihre Attribute fest und klicken dann auf „Weiter“. Ohne Attribut in der ersten Zeile wird jeder Eintrag importiert.</translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation>Attribut</translation>
    </message>
    <message>
        <source>Condition</source>
        <translation>Bedingung</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>&lt; Back</source>
        <translation>&lt; Zurück</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Table Name: </source>
        <translation>Tabellenname: </translation>
    </message>
    <message>
        <source>File Name: </source>
        <translation>Dateiname: </translation>
    </message>
    <message>
        <source>The import was cancelled.</source>
        <translation>Der Import wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The harvest was cut short.</source>
        <translation>Die Sammlung wurde vorzeitig beendet.</translation>
    </message>
    <message>
        <source>The import failed.</source>
        <translation>Der Import ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source> Total addresses imported before it stopped: %1. Click on Done to return to the Kestrom main window.</source>
        <translation> Bis dahin importierte Adressen: %1. Klicken Sie auf Fertig, um zum Kestrom-Hauptfenster zurückzukehren.</translation>
    </message>
    <message>
        <source>New List:</source>
        <translation>Neue Liste:</translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Weiter &gt;</translation>
    </message>
</context>
<context>
    <name>kestrom::import::frmOdbcOpts</name>
    <message>
        <source>Advanced options...</source>
        <translation>Erweiterte Optionen...</translation>
    </message>
    <message>
        <source>Address Import Filters</source>
        <translation>Filter für den Adressimport</translation>
    </message>
    <message>
        <source>&amp;Done</source>
        <translation>&amp;Fertig</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>&amp;Leeren</translation>
    </message>
</context>
<context>
    <name>kestrom::mail::Broadcast</name>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Kestrom Send</source>
        <translation>Kestrom-Versand</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>Zeitüberschreitung der Verbindung</translation>
    </message>
    <message>
        <source>Mail Send Error</source>
        <translation>Fehler beim Mailversand</translation>
    </message>
    <message>
        <source>Nobody is left to send to: the server has taken everyone else, and those in doubt
were left out.</source>
        <translation>Niemand ist mehr übrig: Der Server hat alle anderen angenommen, und die unsicheren
wurden ausgelassen.</translation>
    </message>
    <message>
        <source>There are no recipients to send to: the Mail Lists are empty, or every address
in them has a remove request or was refused for good.</source>
        <translation>Es gibt keine Empfänger: Die Mail-Listen sind leer, oder für jede Adresse darin
gibt es eine Abmeldung oder sie wurde endgültig abgelehnt.</translation>
    </message>
</context>
<context>
    <name>kestrom::mail::SendTexts</name>
    <message>
        <source>No Mail Server name was found. Please enter a valid Mail Server
name on the &quot;Servers&quot;tab of the Options dialog.</source>
        <translation>Es wurde kein Mailserver angegeben. Bitte geben Sie auf der Seite
„Server“ der Optionen einen gültigen Mailserver an.</translation>
    </message>
    <message>
        <source>No sender address was found. Please enter your Email address on the
&quot;Identity&quot; tab of the Options dialog.</source>
        <translation>Es wurde keine Absenderadresse gefunden. Bitte geben Sie Ihre E-Mail-Adresse
auf der Seite „Identität“ der Optionen ein.</translation>
    </message>
    <message>
        <source>Your Email address  &quot;</source>
        <translation>Ihre E-Mail-Adresse  &quot;</translation>
    </message>
    <message>
        <source>&quot;  is not a valid Email address, so nothing was sent.
Please correct it on the &quot;Identity&quot; tab of the Options dialog.</source>
        <translation>&quot;  ist keine gültige E-Mail-Adresse; es wurde nichts gesendet.
Bitte korrigieren Sie sie auf der Seite &quot;Identität&quot; der Optionen.</translation>
    </message>
    <message>
        <source>The bounce address  &quot;</source>
        <translation>Die Rückläuferadresse  &quot;</translation>
    </message>
    <message>
        <source>&quot;  is not a valid Email address, so nothing was sent.
Please correct it on the &quot;Delivery&quot; tab of the Options dialog.</source>
        <translation>&quot;  ist keine gültige E-Mail-Adresse; es wurde nichts gesendet.
Bitte korrigieren Sie sie auf der Seite &quot;Zustellung&quot; der Optionen.</translation>
    </message>
    <message>
        <source>
Nothing was sent. Please correct the DKIM settings on the
&quot;Delivery&quot; tab of the Options dialog.</source>
        <translation>
Es wurde nichts gesendet. Bitte korrigieren Sie die DKIM-Einstellungen
auf der Seite „Zustellung“ der Optionen.</translation>
    </message>
    <message>
        <source>Mail host </source>
        <translation>Der Mailserver </translation>
    </message>
    <message>
        <source> does not respond. If this
Host Name Is correct, try again later.</source>
        <translation> antwortet nicht. Wenn dieser
Hostname stimmt, versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Kestrom is unable to connect to your Mail Server
at this time. If you use a modem to connect to a network,
try re-dialing before attempting to resend.</source>
        <translation>Kestrom kann zurzeit keine Verbindung zu Ihrem Mailserver
herstellen. Wenn Sie sich über ein Modem mit einem Netzwerk verbinden,
wählen Sie sich neu ein, bevor Sie erneut senden.</translation>
    </message>
    <message>
        <source>Send operation timed out. This may be due to
a disruption of your network connection.</source>
        <translation>Zeitüberschreitung beim Senden. Die Ursache kann eine
Unterbrechung Ihrer Netzwerkverbindung sein.</translation>
    </message>
    <message>
        <source>no reply</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>
... and </source>
        <translation>
... und </translation>
    </message>
    <message>
        <source> more</source>
        <translation> weitere</translation>
    </message>
    <message>
        <source>Refused for good</source>
        <translation>Endgültig abgelehnt</translation>
    </message>
    <message>
        <source>Refused for now, try again later</source>
        <translation>Vorerst abgelehnt, später erneut versuchen</translation>
    </message>
    <message>
        <source>Sent </source>
        <translation>Gesendet: </translation>
    </message>
    <message>
        <source> to </source>
        <translation> an </translation>
    </message>
    <message>
        <source> recipients</source>
        <translation> Empfänger</translation>
    </message>
    <message>
        <source> reached no one: the server refused all </source>
        <translation> hat niemanden erreicht: Der Server verweigerte alle </translation>
    </message>
    <message>
        <source> recipients.</source>
        <translation> Empfänger.</translation>
    </message>
    <message>
        <source> of </source>
        <translation> von </translation>
    </message>
    <message>
        <source>The broadcast of </source>
        <translation>Der Versand von </translation>
    </message>
    <message>
        <source> was stopped. The server had accepted </source>
        <translation> wurde angehalten. Der Server hatte </translation>
    </message>
    <message>
        <source> recipients; they are marked as sent.</source>
        <translation> Empfängern angenommen; sie sind als gesendet markiert.</translation>
    </message>
    <message>
        <source>

The server had accepted </source>
        <translation>

Der Server hatte </translation>
    </message>
    <message>
        <source> recipients before this; they are marked as sent.</source>
        <translation> Empfängern zuvor angenommen; sie sind als gesendet markiert.</translation>
    </message>
    <message>
        <source>

The broadcast was stopped: its journal could not be written, so it could not be resumed.</source>
        <translation>

Der Versand wurde angehalten: Sein Journal konnte nicht geschrieben werden, daher ließe er sich nicht fortsetzen.</translation>
    </message>
    <message>
        <source>the signing domain</source>
        <translation>die Signatur-Domain</translation>
    </message>
    <message>
        <source>the selector</source>
        <translation>der Selektor</translation>
    </message>
    <message>
        <source>the private key file</source>
        <translation>die private Schlüsseldatei</translation>
    </message>
    <message>
        <source>There are no Remove Requests to process.</source>
        <translation>Es gibt keine Abmeldungen zu verarbeiten.</translation>
    </message>
    <message>
        <source>DKIM signing needs the signing domain, the selector and the private key file; all three are missing.</source>
        <translation>DKIM-Signieren braucht die Signatur-Domain, den Selektor und die private Schlüsseldatei; alle drei fehlen.</translation>
    </message>
    <message>
        <source>DKIM signing needs the signing domain, the selector and the private key file; %1 and %2 are missing.</source>
        <translation>DKIM-Signieren braucht die Signatur-Domain, den Selektor und die private Schlüsseldatei; %1 und %2 fehlen.</translation>
    </message>
    <message>
        <source>DKIM signing needs the signing domain, the selector and the private key file; %1 is missing.</source>
        <translation>DKIM-Signieren braucht die Signatur-Domain, den Selektor und die private Schlüsseldatei; %1 fehlt.</translation>
    </message>
</context>
<context>
    <name>kestrom::mail::frmAttach</name>
    <message>
        <source>File Attachments</source>
        <translation>Dateianhänge</translation>
    </message>
    <message>
        <source>&amp;Add File</source>
        <translation>Datei &amp;hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Delete File</source>
        <translation>Datei &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Attach File</source>
        <translation>Datei anhängen</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The file </source>
        <translation>Die Datei </translation>
    </message>
    <message>
        <source> cannot be attached: its name or folder holds a comma.
Rename it, or copy it to a folder without a comma, and attach it again.</source>
        <translation> kann nicht angehängt werden: Ihr Name oder Ordner enthält ein Komma.
Benennen Sie sie um oder kopieren Sie sie in einen Ordner ohne Komma und hängen Sie sie erneut an.</translation>
    </message>
</context>
<context>
    <name>kestrom::mail::frmRemoves</name>
    <message>
        <source>Processing Remove Requests...</source>
        <translation>Abmeldungen werden verarbeitet...</translation>
    </message>
    <message>
        <source>Mail List name:  </source>
        <translation>Name der Mail-Liste:  </translation>
    </message>
    <message>
        <source>Process Remove Requests</source>
        <translation>Abmeldungen verarbeiten</translation>
    </message>
    <message>
        <source>Remove requests cannot be processed while a Mail List is being imported or sent to.
Wait until the import or the broadcast has ended, then try again.</source>
        <translation>Abmeldungen können nicht verarbeitet werden, während in eine Mail-Liste importiert oder an sie gesendet wird.
Warten Sie, bis der Import oder der Versand beendet ist, und versuchen Sie es dann erneut.</translation>
    </message>
</context>
<context>
    <name>kestrom::mail::frmResume</name>
    <message>
        <source>Resume Broadcast</source>
        <translation>Versand fortsetzen</translation>
    </message>
    <message>
        <source>These broadcasts did not end. Resume sends the same message to the recipients the server has not accepted yet; Drop forgets the broadcast.</source>
        <translation>Diese Sendungen wurden nicht beendet. Fortsetzen sendet dieselbe Nachricht an die Empfänger, die der Server noch nicht angenommen hat; Verwerfen vergisst die Sendung.</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Begonnen</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Nachricht</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Betreff</translation>
    </message>
    <message>
        <source>Mail Lists</source>
        <translation>Mail-Listen</translation>
    </message>
    <message>
        <source>Accepted: %1
Refused for good: %2
Refused for now (tried again): %3
Left to send: %4
In doubt: %5</source>
        <translation>Angenommen: %1
Endgültig abgelehnt: %2
Vorläufig abgelehnt (erneut versucht): %3
Noch zu senden: %4
Ungewiss: %5</translation>
    </message>
    <message>
        <source>This broadcast cannot be resumed: its journal fails its checks (%1). It can only be dropped.</source>
        <translation>Diese Sendung kann nicht fortgesetzt werden: ihr Protokoll besteht die Prüfung nicht (%1). Sie kann nur verworfen werden.</translation>
    </message>
    <message>
        <source>Send again to the %1 in doubt (the server may have taken them just before the stop)</source>
        <translation>Erneut an die %1 ungewissen senden (der Server hat sie vielleicht kurz vor dem Halt angenommen)</translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation>&amp;Fortsetzen</translation>
    </message>
    <message>
        <source>&amp;Drop</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Drop the broadcast &quot;%1&quot;? It can no longer be resumed; the recipients the server accepted stay marked as sent.</source>
        <translation>Die Sendung &quot;%1&quot; verwerfen? Sie kann dann nicht mehr fortgesetzt werden; die Empfänger, die der Server angenommen hat, bleiben als gesendet markiert.</translation>
    </message>
</context>
<context>
    <name>kestrom::mail::frmSend</name>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Sending to </source>
        <translation>Senden an </translation>
    </message>
    <message>
        <source>Adding recipients from Mail List </source>
        <translation>Empfänger aus der Mail-Liste </translation>
    </message>
    <message>
        <source>.  Please wait...</source>
        <translation> werden hinzugefügt.  Bitte warten...</translation>
    </message>
    <message>
        <source>Waiting for the sending limits of </source>
        <translation>Warten auf die Sendegrenzen von </translation>
    </message>
    <message>
        <source>Waiting to try the deferred recipients again</source>
        <translation>Warten, um die zurückgestellten Empfänger erneut zu versuchen</translation>
    </message>
    <message>
        <source> left.
Expected end: </source>
        <translation> verbleibend.
Voraussichtliches Ende: </translation>
    </message>
</context>
<context>
    <name>kestrom::mail::frmSendOpts</name>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>To send a test Email Message, type a valid Email Address in the text entry box below, then click on &quot;Test send.&quot;   To begin sending your Email Broadcast, click on &quot;Send.&quot;</source>
        <translation>Für eine Testnachricht geben Sie unten eine gültige E-Mail-Adresse ein und klicken auf &quot;Test senden&quot;.   Um den Versand an die Mail-Listen zu beginnen, klicken Sie auf &quot;Senden&quot;.</translation>
    </message>
    <message>
        <source>&amp;Test send...</source>
        <translation>&amp;Test senden...</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Senden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>You must supply a valid Email Server name or address.</source>
        <translation>Geben Sie einen gültigen Namen oder eine gültige Adresse des Mailservers an.</translation>
    </message>
    <message>
        <source>Kestrom Send...</source>
        <translation>Kestrom-Versand...</translation>
    </message>
    <message>
        <source>Sent &quot;</source>
        <translation>Gesendet: &quot;</translation>
    </message>
    <message>
        <source>&quot; to </source>
        <translation>&quot; an </translation>
    </message>
    <message>
        <source>Kestrom Send</source>
        <translation>Kestrom-Versand</translation>
    </message>
</context>
<context>
    <name>kestrom::mail::frmTestSend</name>
    <message>
        <source>Send...</source>
        <translation>Senden...</translation>
    </message>
    <message>
        <source>Mail Async Error</source>
        <translation>Asynchroner Mailfehler</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>Zeitüberschreitung der Verbindung</translation>
    </message>
    <message>
        <source>Kestrom Send</source>
        <translation>Kestrom-Versand</translation>
    </message>
    <message>
        <source>Waiting for the sending limits of </source>
        <translation>Warten auf die Sendegrenzen von </translation>
    </message>
    <message>
        <source> s left.</source>
        <translation> s verbleibend.</translation>
    </message>
</context>
<context>
    <name>kestrom::net::Messages</name>
    <message>
        <source>The search reached a time limit; the values that came before it are kept.</source>
        <translation>Die Suche hat ein Zeitlimit erreicht; die Werte davor bleiben erhalten.</translation>
    </message>
    <message>
        <source>The search reached a size limit; the values that came before it are kept.</source>
        <translation>Die Suche hat ein Größenlimit erreicht; die Werte davor bleiben erhalten.</translation>
    </message>
    <message>
        <source>The directory refers the search to another server, which is not followed; search that server itself.</source>
        <translation>Das Verzeichnis verweist die Suche an einen anderen Server; dem wird nicht gefolgt. Durchsuchen Sie diesen Server selbst.</translation>
    </message>
    <message>
        <source>The search base &quot;%1&quot; does not exist on the directory.</source>
        <translation>Die Suchbasis „%1“ gibt es im Verzeichnis nicht.</translation>
    </message>
    <message>
        <source>The directory refused the bind name or its password.</source>
        <translation>Das Verzeichnis hat den Bind-Namen oder sein Passwort abgelehnt.</translation>
    </message>
    <message>
        <source>The directory refused the search filter.</source>
        <translation>Das Verzeichnis hat den Suchfilter abgelehnt.</translation>
    </message>
    <message>
        <source>The directory answered %1, %2.</source>
        <translation>Das Verzeichnis antwortete %1, %2.</translation>
    </message>
    <message>
        <source>The directory server &quot;%1&quot; is not known: %2.</source>
        <translation>Der Verzeichnisserver „%1“ ist nicht bekannt: %2.</translation>
    </message>
    <message>
        <source>The directory server %1 refused the connection.</source>
        <translation>Der Verzeichnisserver %1 hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>The directory server %1 does not answer.</source>
        <translation>Der Verzeichnisserver %1 antwortet nicht.</translation>
    </message>
    <message>
        <source>The directory server %1 cannot be reached: %2.</source>
        <translation>Der Verzeichnisserver %1 ist nicht erreichbar: %2.</translation>
    </message>
    <message>
        <source>The directory connection cannot be set up.</source>
        <translation>Die Verbindung zum Verzeichnis kann nicht eingerichtet werden.</translation>
    </message>
    <message>
        <source>The directory server does not offer StartTLS (%1).</source>
        <translation>Der Verzeichnisserver bietet kein StartTLS an (%1).</translation>
    </message>
    <message>
        <source>The TLS handshake with the directory failed.</source>
        <translation>Der TLS-Handshake mit dem Verzeichnis ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The bind name &quot;%1&quot; needs its password.</source>
        <translation>Der Bind-Name „%1“ braucht sein Passwort.</translation>
    </message>
    <message>
        <source>The directory refused the bind: %1%2.</source>
        <translation>Das Verzeichnis hat die Anmeldung abgelehnt: %1%2.</translation>
    </message>
    <message>
        <source>The search reached its time limit; what came before is kept.</source>
        <translation>Die Suche hat ihr Zeitlimit erreicht; was davor kam, bleibt erhalten.</translation>
    </message>
    <message>
        <source>The directory server stopped answering.</source>
        <translation>Der Verzeichnisserver antwortet nicht mehr.</translation>
    </message>
    <message>
        <source>The directory sent a message larger than %1 MiB.</source>
        <translation>Das Verzeichnis hat eine Nachricht größer als %1 MiB gesendet.</translation>
    </message>
    <message>
        <source>The directory server closed the connection.</source>
        <translation>Der Verzeichnisserver hat die Verbindung geschlossen.</translation>
    </message>
    <message>
        <source>The directory server closed the connection (%1).</source>
        <translation>Der Verzeichnisserver hat die Verbindung geschlossen (%1).</translation>
    </message>
    <message>
        <source>The trusted certificates file &quot;%1&quot; cannot be read.</source>
        <translation>Die Datei der vertrauenswürdigen Zertifikate „%1“ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The certificates to trust cannot be loaded.</source>
        <translation>Die vertrauenswürdigen Zertifikate können nicht geladen werden.</translation>
    </message>
    <message>
        <source>The directory server&apos;s certificate is not trusted, or does not name &quot;%1&quot;.</source>
        <translation>Dem Zertifikat des Verzeichnisservers wird nicht vertraut, oder es nennt nicht „%1“.</translation>
    </message>
    <message>
        <source>The directory sent an entry it garbled.</source>
        <translation>Das Verzeichnis hat einen verstümmelten Eintrag gesendet.</translation>
    </message>
    <message>
        <source>The message could not be read.</source>
        <translation>Die Nachricht konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The host name </source>
        <translation>Der Hostname </translation>
    </message>
    <message>
        <source>No news server name is given.</source>
        <translation>Es ist kein News-Server angegeben.</translation>
    </message>
    <message>
        <source>The news server refused the connection: </source>
        <translation>Der News-Server hat die Verbindung abgelehnt: </translation>
    </message>
    <message>
        <source>The news server is not available now: </source>
        <translation>Der News-Server ist gerade nicht verfügbar: </translation>
    </message>
    <message>
        <source>The news server greeted with </source>
        <translation>Der News-Server begrüßte mit </translation>
    </message>
    <message>
        <source>The news server answered the group list request with </source>
        <translation>Der News-Server beantwortete die Anfrage nach der Gruppenliste mit </translation>
    </message>
    <message>
        <source>The news server&apos;s group list is longer than %1 groups.</source>
        <translation>Die Gruppenliste des News-Servers hat mehr als %1 Gruppen.</translation>
    </message>
    <message>
        <source>The news server&apos;s group list is larger than %1.</source>
        <translation>Die Gruppenliste des News-Servers ist größer als %1.</translation>
    </message>
    <message>
        <source>The news server answered the selection of </source>
        <translation>Der News-Server beantwortete die Auswahl von </translation>
    </message>
    <message>
        <source>The news server&apos;s capability list is too long.</source>
        <translation>Die Liste der Fähigkeiten des News-Servers ist zu lang.</translation>
    </message>
    <message>
        <source>The news server offers no secure connection (STARTTLS).</source>
        <translation>Der News-Server bietet keine sichere Verbindung an (STARTTLS).</translation>
    </message>
    <message>
        <source>The news server refused a secure connection: </source>
        <translation>Der News-Server hat eine sichere Verbindung abgelehnt: </translation>
    </message>
    <message>
        <source>The news server answered MODE READER with </source>
        <translation>Der News-Server beantwortete MODE READER mit </translation>
    </message>
    <message>
        <source>The news server&apos;s user name or password holds a line break or a control character.</source>
        <translation>Benutzername oder Passwort für den News-Server enthalten einen Zeilenumbruch oder ein Steuerzeichen.</translation>
    </message>
    <message>
        <source>The news server refused the login: </source>
        <translation>Der News-Server hat die Anmeldung abgelehnt: </translation>
    </message>
    <message>
        <source>The news server answered the login with </source>
        <translation>Der News-Server beantwortete die Anmeldung mit </translation>
    </message>
    <message>
        <source>The senders of the group came faster than they were taken over (more than %1).</source>
        <translation>Die Absender der Gruppe kamen schneller, als sie übernommen wurden (mehr als %1).</translation>
    </message>
    <message>
        <source>The news server sent more lines than the %1 articles asked for.</source>
        <translation>Der News-Server hat mehr Zeilen gesendet als für die %1 angefragten Artikel.</translation>
    </message>
    <message>
        <source>The news server sent more than %1 for %2 articles.</source>
        <translation>Der News-Server hat mehr als %1 für %2 Artikel gesendet.</translation>
    </message>
    <message>
        <source>The news server offers no list of article senders (OVER, HDR, XOVER or XHDR).</source>
        <translation>Der News-Server bietet keine Liste der Artikelabsender an (OVER, HDR, XOVER oder XHDR).</translation>
    </message>
    <message>
        <source>The news server answered the article request with </source>
        <translation>Der News-Server beantwortete die Anfrage nach den Artikeln mit </translation>
    </message>
    <message>
        <source>The news server sent a line longer than a megabyte.</source>
        <translation>Der News-Server hat eine Zeile länger als ein Megabyte gesendet.</translation>
    </message>
    <message>
        <source>The news server sent </source>
        <translation>Der News-Server sendete </translation>
    </message>
    <message>
        <source>The news server asks for a login, and no user name is set for it.</source>
        <translation>Der News-Server verlangt eine Anmeldung, und für ihn ist kein Benutzername eingetragen.</translation>
    </message>
    <message>
        <source>The news server did not accept the login.</source>
        <translation>Der News-Server hat die Anmeldung nicht angenommen.</translation>
    </message>
    <message>
        <source>The news server refused access: </source>
        <translation>Der News-Server hat den Zugriff verweigert: </translation>
    </message>
    <message>
        <source>The news server </source>
        <translation>Der News-Server </translation>
    </message>
    <message>
        <source>No secure connection could be made with the news server </source>
        <translation>Mit dem News-Server konnte keine sichere Verbindung hergestellt werden: </translation>
    </message>
    <message>
        <source>The news server closed the connection.</source>
        <translation>Der News-Server hat die Verbindung geschlossen.</translation>
    </message>
    <message>
        <source>The news server did not answer within %1 seconds.</source>
        <translation>Der News-Server hat nicht innerhalb von %1 Sekunden geantwortet.</translation>
    </message>
    <message>
        <source>The newsgroup &quot;</source>
        <translation>Die Newsgroup &quot;</translation>
    </message>
    <message>
        <source>The ODBC driver manager could not be started.</source>
        <translation>Der ODBC-Treibermanager konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The ODBC driver manager refused version 3.</source>
        <translation>Der ODBC-Treibermanager hat Version 3 abgelehnt.</translation>
    </message>
    <message>
        <source>The data source cannot quote the name &quot;%1&quot;.</source>
        <translation>Die Datenquelle kann den Namen „%1“ nicht in Anführungszeichen setzen.</translation>
    </message>
    <message>
        <source>The mail server sent a line longer than a megabyte.</source>
        <translation>Der Mailserver hat eine Zeile länger als ein Megabyte gesendet.</translation>
    </message>
    <message>
        <source>The message is larger than %1.</source>
        <translation>Die Nachricht ist größer als %1.</translation>
    </message>
    <message>
        <source>The mail server&apos;s capability list is too long.</source>
        <translation>Die Liste der Fähigkeiten des Mailservers ist zu lang.</translation>
    </message>
    <message>
        <source>The mail server sent more than %1 for the message without ending it.</source>
        <translation>Der Mailserver hat mehr als %1 für die Nachricht gesendet, ohne sie zu beenden.</translation>
    </message>
    <message>
        <source>The message&apos;s header is larger than %1.</source>
        <translation>Der Kopf der Nachricht ist größer als %1.</translation>
    </message>
    <message>
        <source>A user name is set for the mail server, and the server offers no login (AUTH). Nothing was sent.</source>
        <translation>Für den Mailserver ist ein Benutzername eingetragen, aber der Server bietet keine Anmeldung an (AUTH). Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>The mail server offers no login this program can use (it offers </source>
        <translation>Der Mailserver bietet keine Anmeldung an, die dieses Programm nutzen kann (er bietet </translation>
    </message>
    <message>
        <source>The sender address holds a line break or a control character.</source>
        <translation>Die Absenderadresse enthält einen Zeilenumbruch oder ein Steuerzeichen.</translation>
    </message>
    <message>
        <source>The message could not be read for sending.</source>
        <translation>Die Nachricht konnte zum Senden nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The message (%1 bytes) is larger than the mail server takes (%2 bytes).</source>
        <translation>Die Nachricht (%1 Bytes) ist größer, als der Mailserver annimmt (%2 Bytes).</translation>
    </message>
    <message>
        <source>The address holds a line break or a control character; it was not sent.</source>
        <translation>Die Adresse enthält einen Zeilenumbruch oder ein Steuerzeichen; an sie wurde nicht gesendet.</translation>
    </message>
    <message>
        <source>The mail server sent </source>
        <translation>Der Mailserver sendete </translation>
    </message>
    <message>
        <source>The mail server&apos;s reply was longer than </source>
        <translation>Die Antwort des Mailservers war länger als </translation>
    </message>
    <message>
        <source> cannot be resolved.</source>
        <translation> kann nicht aufgelöst werden.</translation>
    </message>
    <message>
        <source>&quot; with </source>
        <translation>&quot; mit </translation>
    </message>
    <message>
        <source> where a reply was expected.</source>
        <translation>, wo eine Antwort erwartet wurde.</translation>
    </message>
    <message>
        <source> is not known.</source>
        <translation> ist nicht bekannt.</translation>
    </message>
    <message>
        <source> refused the connection.</source>
        <translation> hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>&quot; is not available on the news server.</source>
        <translation>&quot; ist auf dem News-Server nicht verfügbar.</translation>
    </message>
    <message>
        <source> is not valid.</source>
        <translation> ist ungültig.</translation>
    </message>
    <message>
        <source>). Nothing was sent.</source>
        <translation>). Es wurde nichts gesendet.</translation>
    </message>
</context>
<context>
    <name>kestrom::requests::DownloadTexts</name>
    <message>
        <source>You must enter a valid POP3 mail server name on the
Options Screen before you can use this feature.</source>
        <translation>Geben Sie zuerst in den Optionen den Namen eines gültigen
POP3-Mailservers an, um diese Funktion zu nutzen.</translation>
    </message>
    <message>
        <source>No response from mail server</source>
        <translation>Keine Antwort vom Mailserver</translation>
    </message>
    <message>
        <source>Invalid POP3 user name</source>
        <translation>Ungültiger POP3-Benutzername</translation>
    </message>
    <message>
        <source>Invalid POP3 password</source>
        <translation>Ungültiges POP3-Passwort</translation>
    </message>
    <message>
        <source>The mail server cannot open the mailbox now:
</source>
        <translation>Der Mailserver kann das Postfach gerade nicht öffnen:
</translation>
    </message>
    <message>
        <source>There are no new  &quot;Subscription&quot;  requests for this List.</source>
        <translation>Für diese Liste gibt es keine neuen  „Subscription“-Anfragen.</translation>
    </message>
    <message>
        <source>Mail host </source>
        <translation>Der Mailserver </translation>
    </message>
    <message>
        <source> does not respond.
If this Host Name Is correct, try again later.</source>
        <translation> antwortet nicht.
Wenn dieser Hostname stimmt, versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Subscriptions by Email</source>
        <translation>Abonnements per E-Mail</translation>
    </message>
    <message>
        <source>Contacting Mail Server...</source>
        <translation>Verbindung zum Mailserver...</translation>
    </message>
</context>
<context>
    <name>kestrom::requests::frmPopImport</name>
    <message>
        <source>Contacting Mail Server...</source>
        <translation>Verbindung zum Mailserver...</translation>
    </message>
    <message>
        <source>Import remove requests</source>
        <translation>Abmeldungen importieren</translation>
    </message>
    <message>
        <source>Downloading  &quot;Remove&quot;  requests from the mail server.  Please wait...</source>
        <translation>„Remove“-Anfragen werden vom Mailserver geladen.  Bitte warten...</translation>
    </message>
    <message>
        <source>You must enter a valid POP3 user name on the Options
Screen before you can use this feature.</source>
        <translation>Geben Sie zuerst in den Optionen einen gültigen
POP3-Benutzernamen an, um diese Funktion zu nutzen.</translation>
    </message>
    <message>
        <source>There are no new  &quot;Remove&quot;  requests.</source>
        <translation>Es gibt keine neuen  „Remove“-Anfragen.</translation>
    </message>
    <message>
        <source> new  &quot;Remove&quot;  requests were received.</source>
        <translation> neue  „Remove“-Anfragen wurden empfangen.</translation>
    </message>
    <message>
        <source>Mail host </source>
        <translation>Der Mailserver </translation>
    </message>
    <message>
        <source> does not respond. If this
Host Name Is correct, try again later.</source>
        <translation> antwortet nicht. Wenn dieser
Hostname stimmt, versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Mail Async Error</source>
        <translation>Asynchroner Mailfehler</translation>
    </message>
    <message>
        <source>Import bounces</source>
        <translation>Unzustellbarkeiten importieren</translation>
    </message>
    <message>
        <source>Downloading bounces from the bounce mailbox.  Please wait...</source>
        <translation>Unzustellbarkeitsnachrichten werden aus dem Postfach für Rückläufer geladen.  Bitte warten...</translation>
    </message>
    <message>
        <source>You must enter a bounce mailbox on the Options
Screen before you can use this feature.</source>
        <translation>Sie müssen in den Optionen ein Postfach für Rückläufer
angeben, bevor Sie diese Funktion verwenden können.</translation>
    </message>
    <message>
        <source>You must enter a bounce user name on the Options
Screen before you can use this feature.</source>
        <translation>Sie müssen in den Optionen einen Benutzernamen für das Rückläufer-Postfach
angeben, bevor Sie diese Funktion verwenden können.</translation>
    </message>
    <message>
        <source>Bounces read: </source>
        <translation>Gelesene Unzustellbarkeiten: </translation>
    </message>
    <message>
        <source>Addresses refused for good: </source>
        <translation>Endgültig abgelehnte Adressen: </translation>
    </message>
    <message>
        <source>Soft bounces counted: </source>
        <translation>Gezählte vorübergehende Unzustellbarkeiten: </translation>
    </message>
    <message>
        <source> (%1 of them reached the limit)</source>
        <translation> (%1 davon erreichten die Grenze)</translation>
    </message>
    <message>
        <source>Automatic replies deleted: </source>
        <translation>Gelöschte automatische Antworten: </translation>
    </message>
    <message>
        <source>Other messages kept on the server: </source>
        <translation>Andere Nachrichten, die auf dem Server bleiben: </translation>
    </message>
    <message>
        <source>There are no new bounces.</source>
        <translation>Es gibt keine neuen Unzustellbarkeiten.</translation>
    </message>
</context>
<context>
    <name>kestrom::requests::frmRemoveList</name>
    <message>
        <source>Import remove requests</source>
        <translation>Abmeldungen importieren</translation>
    </message>
    <message>
        <source>You can choose from two types of Import;  Global or Unsubscribe. Global means Remove Requests are stored for removal from all Mail Lists. Unsubscribe Request addresses are removed now, but only from a single Subscription List.</source>
        <translation>Sie können zwischen zwei Arten des Imports wählen: Global oder Abmelden. Global heißt, die Abmeldungen werden gespeichert und aus allen Mail-Listen entfernt. Die Adressen von Abmeldeanfragen werden sofort entfernt, aber nur aus einer Abonnementliste.</translation>
    </message>
    <message>
        <source> Global Remove Requests  </source>
        <translation> Globale Abmeldungen  </translation>
    </message>
    <message>
        <source> Unsubscribe Requests  (choose a Subscription List)</source>
        <translation> Abmeldeanfragen  (Abonnementliste wählen)</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>&amp;Los</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>kestrom::shell::ListManagerPage</name>
    <message>
        <source> Address Tool </source>
        <translation> Adresswerkzeug </translation>
    </message>
    <message>
        <source>&amp;Update all Mail Lists</source>
        <translation>&amp;Alle Mail-Listen aktualisieren</translation>
    </message>
    <message>
        <source>Update selected &amp;List</source>
        <translation>Ausgewählte &amp;Liste aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>Re&amp;move</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>Lö&amp;schen</translation>
    </message>
    <message>
        <source> Instructions </source>
        <translation> Anleitung </translation>
    </message>
    <message>
        <source> Database Tool </source>
        <translation> Datenbankwerkzeug </translation>
    </message>
    <message>
        <source>&amp;Compact list database</source>
        <translation>Listendatenbank &amp;komprimieren</translation>
    </message>
    <message>
        <source>R&amp;epair list database</source>
        <translation>Listendatenbank &amp;reparieren</translation>
    </message>
    <message>
        <source>&amp;Import remove requests</source>
        <translation>Abmeldungen &amp;importieren</translation>
    </message>
    <message>
        <source>&amp;Process remove requests</source>
        <translation>Abmeldungen &amp;verarbeiten</translation>
    </message>
    <message>
        <source>Add or remove a named Email</source>
        <translation>Eine E-Mail-Adresse hinzufügen</translation>
    </message>
    <message>
        <source>Address with the </source>
        <translation>oder entfernen mit dem </translation>
    </message>
    <message>
        <source>Address Tool.</source>
        <translation>Adresswerkzeug.</translation>
    </message>
    <message>
        <source>Rename or Delete a Mail List</source>
        <translation>Eine Mail-Liste umbenennen oder</translation>
    </message>
    <message>
        <source>with the buttons at the lower</source>
        <translation>löschen mit den Schaltflächen</translation>
    </message>
    <message>
        <source>left of this Tab.</source>
        <translation>unten links auf dieser Seite.</translation>
    </message>
    <message>
        <source>Use the </source>
        <translation>Mit dem </translation>
    </message>
    <message>
        <source>Database Tool</source>
        <translation>Datenbankwerkzeug</translation>
    </message>
    <message>
        <source>manage the Mail Lists database.</source>
        <translation>die Datenbank der Mail-Listen zu verwalten.</translation>
    </message>
    <message>
        <source>You must select a Mail List name before proceeding.</source>
        <translation>Wählen Sie zuerst den Namen einer Mail-Liste aus.</translation>
    </message>
    <message>
        <source>List Manager</source>
        <translation>Listenverwaltung</translation>
    </message>
    <message>
        <source>Rename List</source>
        <translation>Liste umbenennen</translation>
    </message>
    <message>
        <source>Delete List</source>
        <translation>Liste löschen</translation>
    </message>
    <message>
        <source>All Email addresses in  &quot;</source>
        <translation>Alle E-Mail-Adressen in  &quot;</translation>
    </message>
    <message>
        <source>&quot;  will be lost if you continue.
Are you sure you want to delete this Mail List?</source>
        <translation>&quot;  gehen verloren, wenn Sie fortfahren.
Möchten Sie diese Mail-Liste wirklich löschen?</translation>
    </message>
    <message>
        <source>List update completed successfully</source>
        <translation>Listen erfolgreich aktualisiert</translation>
    </message>
    <message>
        <source>Address Tool</source>
        <translation>Adresswerkzeug</translation>
    </message>
    <message>
        <source>You must type an Email Address before proceeding.</source>
        <translation>Geben Sie zuerst eine E-Mail-Adresse ein.</translation>
    </message>
    <message>
        <source>  already exists in the Mail List  &quot;</source>
        <translation>  ist bereits in der Mail-Liste  &quot;</translation>
    </message>
    <message>
        <source>  is not a valid Email Address.</source>
        <translation>  ist keine gültige E-Mail-Adresse.</translation>
    </message>
    <message>
        <source>A message is being sent to the Mail List</source>
        <translation>Eine Nachricht wird gerade an die Mail-Liste</translation>
    </message>
    <message>
        <source>.
Wait until the broadcast has ended, then try again.</source>
        <translation> gesendet.
Warten Sie, bis der Versand beendet ist, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The Mail List</source>
        <translation>Die Mail-Liste</translation>
    </message>
    <message>
        <source>  is open in the Mail List Import Wizard.
Finish the import or close the wizard, then try again.</source>
        <translation>  ist im Import-Assistenten geöffnet.
Beenden Sie den Import oder schließen Sie den Assistenten und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>A Mail List is open in the Mail List Import Wizard.
Finish the import or close the wizard, then try again.</source>
        <translation>Im Import-Assistenten ist eine Mail-Liste geöffnet.
Beenden Sie den Import oder schließen Sie den Assistenten und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>A message is being sent to the Mail Lists.
Wait until the broadcast has ended, then try again.</source>
        <translation>Eine Nachricht wird gerade an die Mail-Listen gesendet.
Warten Sie, bis der Versand beendet ist, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>Process Remove Requests</source>
        <translation>Abmeldungen verarbeiten</translation>
    </message>
    <message>
        <source> to</source>
        <translation>, um</translation>
    </message>
    <message>
        <source>Import &amp;bounces</source>
        <translation>&amp;Unzustellbarkeiten importieren</translation>
    </message>
    <message>
        <source>Refused addresses...</source>
        <translation>Abgelehnte Adressen...</translation>
    </message>
</context>
<context>
    <name>kestrom::shell::ListOperations</name>
    <message>
        <source>A Mail List named  &quot;</source>
        <translation>Eine Mail-Liste namens  &quot;</translation>
    </message>
    <message>
        <source>&quot;  already exists.</source>
        <translation>&quot;  ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>Rename List</source>
        <translation>Liste umbenennen</translation>
    </message>
</context>
<context>
    <name>kestrom::shell::MessageDocuments</name>
    <message>
        <source>Your message has changed. Do you wish to save the changes now?</source>
        <translation>Ihre Nachricht wurde geändert. Möchten Sie die Änderungen jetzt speichern?</translation>
    </message>
    <message>
        <source>Kestrom</source>
        <translation>Kestrom</translation>
    </message>
    <message>
        <source>Kestrom  -  [</source>
        <translation>Kestrom  -  [</translation>
    </message>
</context>
<context>
    <name>kestrom::shell::ResourceTree</name>
    <message>
        <source>MAIL LISTS</source>
        <translation>MAIL-LISTEN</translation>
    </message>
    <message>
        <source>MESSAGES</source>
        <translation>NACHRICHTEN</translation>
    </message>
    <message>
        <source>If you really wish to delete the mail list  &quot;</source>
        <translation>Wenn Sie die Mail-Liste  &quot;</translation>
    </message>
    <message>
        <source>you must use the List Manager to do so.</source>
        <translation>wirklich löschen möchten, verwenden Sie dafür die Listenverwaltung.</translation>
    </message>
    <message>
        <source>Invalid delete request</source>
        <translation>Ungültige Löschanfrage</translation>
    </message>
    <message>
        <source>Are you sure you wish to delete this message?</source>
        <translation>Möchten Sie diese Nachricht wirklich löschen?</translation>
    </message>
    <message>
        <source>Delete &quot;</source>
        <translation>Löschen &quot;</translation>
    </message>
</context>
<context>
    <name>kestrom::shell::SendPage</name>
    <message>
        <source>Mail Lists(s):</source>
        <translation>Mail-Listen:</translation>
    </message>
    <message>
        <source>Subject:</source>
        <translation>Betreff:</translation>
    </message>
    <message>
        <source>&amp;Attachments</source>
        <translation>&amp;Anhänge</translation>
    </message>
    <message>
        <source>Resources</source>
        <translation>Ressourcen</translation>
    </message>
</context>
<context>
    <name>kestrom::shell::frmAbout</name>
    <message>
        <source>About Kestrom...</source>
        <translation>Über Kestrom...</translation>
    </message>
    <message>
        <source>Beta Release 1</source>
        <translation>Beta-Version 1</translation>
    </message>
    <message>
        <source>Version 1.0.05b For Linux</source>
        <translation>Version 1.0.05b für Linux</translation>
    </message>
    <message>
        <source>Copyright © Dunmarsh. Kestrom is provided as is, without warranty of any kind.</source>
        <translation>Copyright © Dunmarsh. Kestrom wird ohne jede Gewährleistung bereitgestellt, so wie es ist.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>The web address </source>
        <translation>Die Webadresse </translation>
    </message>
    <message>
        <source> could not be opened.</source>
        <translation> konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>kestrom::shell::frmMain</name>
    <message>
        <source>New Mail &amp;List</source>
        <translation>Neue Mail-&amp;Liste</translation>
    </message>
    <message>
        <source>&amp;New Message</source>
        <translation>&amp;Neue Nachricht</translation>
    </message>
    <message>
        <source>&amp;Save Message</source>
        <translation>Nachricht &amp;speichern</translation>
    </message>
    <message>
        <source>Save Message &amp;As...</source>
        <translation>Nachricht speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Send &amp;Message</source>
        <translation>Nachricht s&amp;enden</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>E&amp;infügen</translation>
    </message>
    <message>
        <source>&amp;Import List Wizard</source>
        <translation>&amp;Import-Assistent</translation>
    </message>
    <message>
        <source>&amp;Export List Wizard</source>
        <translation>E&amp;xport-Assistent</translation>
    </message>
    <message>
        <source>List &amp;Properties</source>
        <translation>Listen&amp;eigenschaften</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>Kestrom Help &amp;Topics</source>
        <translation>Kestrom-&amp;Hilfethemen</translation>
    </message>
    <message>
        <source>&amp;About Kestrom...</source>
        <translation>Ü&amp;ber Kestrom...</translation>
    </message>
    <message>
        <source>New Message</source>
        <translation>Neue Nachricht</translation>
    </message>
    <message>
        <source>Send Message Now</source>
        <translation>Nachricht jetzt senden</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Help Topics</source>
        <translation>Hilfethemen</translation>
    </message>
    <message>
        <source>Import Mail Lists</source>
        <translation>Mail-Listen importieren</translation>
    </message>
    <message>
        <source>Export Mail Lists</source>
        <translation>Mail-Listen exportieren</translation>
    </message>
    <message>
        <source>New Mail List</source>
        <translation>Neue Mail-Liste</translation>
    </message>
    <message>
        <source>Mail List Properties</source>
        <translation>Eigenschaften der Mail-Liste</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Senden</translation>
    </message>
    <message>
        <source>&amp;Filters</source>
        <translation>&amp;Filter</translation>
    </message>
    <message>
        <source>&amp;List Manager</source>
        <translation>&amp;Listenverwaltung</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>A Mail List is open in the Mail List Import Wizard. If you quit now, the import ends; the addresses imported so far stay in the list.
Do you want to quit Kestrom?</source>
        <translation>Im Import-Assistenten ist eine Mail-Liste geöffnet. Wenn Sie jetzt beenden, endet der Import; die bisher importierten Adressen bleiben in der Liste.
Möchten Sie Kestrom beenden?</translation>
    </message>
    <message>
        <source>Kestrom</source>
        <translation>Kestrom</translation>
    </message>
    <message>
        <source>File Error</source>
        <translation>Dateifehler</translation>
    </message>
    <message>
        <source>&amp;Resume broadcast…</source>
        <translation>Versand &amp;fortsetzen…</translation>
    </message>
    <message>
        <source>A message is being sent to the Mail Lists. If you quit now, the broadcast stops; the recipients the server has accepted stay marked as sent, and File, &quot;Resume broadcast…&quot; sends to the others later.
Do you want to stop the broadcast and quit Kestrom?</source>
        <translation>Eine Nachricht wird gerade an die Mail-Listen gesendet. Wenn Sie jetzt beenden, hält der Versand an; die Empfänger, die der Server angenommen hat, bleiben als gesendet markiert, und Datei, &quot;Versand fortsetzen…&quot; sendet später an die übrigen.
Möchten Sie den Versand anhalten und Kestrom beenden?</translation>
    </message>
</context>
<context>
    <name>kestrom::shell::frmSaveAS</name>
    <message>
        <source>Save as...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Enter a name for this message, up to 32 characters long. Then, click on &quot;OK&quot; to save the message.</source>
        <translation>Geben Sie einen Namen für diese Nachricht ein, höchstens 32 Zeichen lang. Klicken Sie dann auf „OK“, um die Nachricht zu speichern.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>
