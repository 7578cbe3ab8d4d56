<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AdvancedButton</name>
    <message>
        <source>Advanced</source>
        <translation>詳細設定</translation>
    </message>
</context>
<context>
    <name>AdvancedSheet</name>
    <message>
        <source>Advanced</source>
        <translation>詳細設定</translation>
    </message>
</context>
<context>
    <name>AdvancedView</name>
    <message>
        <source>Advanced</source>
        <translation>詳細設定</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状態</translation>
    </message>
    <message>
        <source>Safety</source>
        <translation>安全設定</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>ログ</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>管理</translation>
    </message>
</context>
<context>
    <name>AppPasswordGuideView</name>
    <message>
        <source>Press &apos;Open the Apple ID page&apos; below (it opens in your browser).</source>
        <translation>下の「Apple ID のページを開く」を押します（ブラウザが開きます）。</translation>
    </message>
    <message>
        <source>Sign in with your usual Apple ID (email + password). Enter the verification code if asked.</source>
        <translation>いつもの Apple ID（メールアドレスとパスワード）でサインインします。確認コードを聞かれたら入力します。</translation>
    </message>
    <message>
        <source>Choose &apos;Sign-In and Security&apos;.</source>
        <translation>「サインインとセキュリティ」を選びます。</translation>
    </message>
    <message>
        <source>Choose &apos;App-Specific Passwords&apos;.</source>
        <translation>「アプリ用パスワード」を選びます。</translation>
    </message>
    <message>
        <source>Click &apos;Generate an app-specific password&apos;, name it (e.g. iCloud Mail), and create it.</source>
        <translation>「アプリ用パスワードを生成」を押し、名前（例：iCloud Mail）を入力して「作成」します。</translation>
    </message>
    <message>
        <source>Copy the 16 characters shown (format: abcd-efgh-ijkl-mnop).</source>
        <translation>表示された16文字（abcd-efgh-ijkl-mnop の形）をコピーします。</translation>
    </message>
    <message>
        <source>Come back to this app and paste it (Ctrl+V) into the password field.</source>
        <translation>このアプリに戻り、パスワード欄に貼り付け（Ctrl+V）ます。</translation>
    </message>
    <message>
        <source>How to create an app-specific password</source>
        <translation>アプリ用パスワードの作り方</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>What is an app-specific password?</source>
        <translation>「アプリ用パスワード」とは？</translation>
    </message>
    <message>
        <source>It&apos;s a separate 16-character password just for this app. You never hand over your real password, and you can revoke it anytime.</source>
        <translation>Apple ID のパスワードとは別の、このアプリ専用の16文字のパスワードです。本物のパスワードを渡さずに済み、不要になればいつでも取り消せます。</translation>
    </message>
    <message>
        <source>Open the Apple ID page</source>
        <translation>Apple ID のページを開く</translation>
    </message>
    <message>
        <source>Your Apple ID must have two-factor authentication on (it is, for most people by default). Without it, the app-specific password option won&apos;t appear.</source>
        <translation>Apple ID で「2ファクタ認証」がオンになっている必要があります（今はほとんどの方が標準でオン）。オンでないとアプリ用パスワードの項目は表示されません。</translation>
    </message>
    <message>
        <source>See Apple&apos;s official instructions</source>
        <translation>公式の手順（Apple のサポート）を見る</translation>
    </message>
    <message>
        <source>Got it — back to sign-in</source>
        <translation>わかった、入力にもどる</translation>
    </message>
</context>
<context>
    <name>ConnectAIView</name>
    <message>
        <source>Connect your AI app</source>
        <translation>AI アプリと連携</translation>
    </message>
    <message>
        <source>Register with Claude Desktop in one click — no config file editing.</source>
        <translation>ボタンひとつで Claude Desktop に登録します。設定ファイルの編集は不要です。</translation>
    </message>
    <message>
        <source>Easiest · Recommended</source>
        <translation>いちばんかんたん・おすすめ</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>連携済み</translation>
    </message>
    <message>
        <source>Connected. Restart Claude Desktop once to finish.</source>
        <translation>連携できました。最後に Claude Desktop を再起動すれば使えます。</translation>
    </message>
    <message>
        <source>This app is only for setup — you can close it and the connection keeps working.</source>
        <translation>このアプリは設定用なので、閉じても連携はそのまま動きます。</translation>
    </message>
    <message>
        <source>Restart Claude Desktop</source>
        <translation>Claude Desktop を再起動</translation>
    </message>
    <message>
        <source>Register again</source>
        <translation>もう一度登録</translation>
    </message>
    <message>
        <source>Connect Claude Desktop</source>
        <translation>Claude Desktop に連携する</translation>
    </message>
    <message>
        <source>Claude Desktop wasn&apos;t found. Please install it first.</source>
        <translation>Claude Desktop が見つかりませんでした。先にインストールしてください。</translation>
    </message>
    <message>
        <source>Download Claude Desktop</source>
        <translation>Claude Desktop をダウンロード</translation>
    </message>
    <message>
        <source>Connect other AI apps (advanced)</source>
        <translation>ほかの AI アプリと連携する（上級者向け）</translation>
    </message>
    <message>
        <source>Claude Code (terminal)</source>
        <translation>Claude Code（ターミナル）</translation>
    </message>
    <message>
        <source>Copy the command below and run it in your terminal.</source>
        <translation>下のコマンドをコピーして、ターミナルに貼り付けて実行してください。</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Other MCP-compatible apps</source>
        <translation>その他の MCP 対応アプリ</translation>
    </message>
    <message>
        <source>Copy the config JSON and paste it into your app&apos;s MCP settings.</source>
        <translation>設定 JSON をコピーして、お使いのアプリの MCP 設定に貼り付けてください。</translation>
    </message>
    <message>
        <source>Copy config</source>
        <translation>連携設定をコピー</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Set up later</source>
        <translation>あとで設定する</translation>
    </message>
</context>
<context>
    <name>HomeView</name>
    <message>
        <source>Not checked</source>
        <translation>未確認</translation>
    </message>
    <message>
        <source>Signed in</source>
        <translation>ログイン済み</translation>
    </message>
    <message>
        <source>Needs checking</source>
        <translation>確認が必要</translation>
    </message>
    <message>
        <source>All set!</source>
        <translation>準備完了！</translation>
    </message>
    <message>
        <source>Almost there</source>
        <translation>あと少しで完了</translation>
    </message>
    <message>
        <source>Just talk to your AI and it&apos;ll help with your inbox.</source>
        <translation>AI に話しかけるだけで、受信トレイを手伝ってもらえます。</translation>
    </message>
    <message>
        <source>You haven&apos;t connected an AI app yet. Use the button below.</source>
        <translation>AI アプリとの連携がまだです。下のボタンから連携してください。</translation>
    </message>
    <message>
        <source>iCloud connection</source>
        <translation>iCloud 接続</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>連携済み</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>未連携</translation>
    </message>
    <message>
        <source>Current mode</source>
        <translation>現在のモード</translation>
    </message>
    <message>
        <source>Read-only</source>
        <translation>読むだけ</translation>
    </message>
    <message>
        <source>Changes allowed</source>
        <translation>整理も許可</translation>
    </message>
    <message>
        <source>Try asking your AI</source>
        <translation>AI に聞いてみましょう</translation>
    </message>
    <message>
        <source>After restarting Claude Desktop, try saying:</source>
        <translation>Claude Desktop を再起動したあと、こんなふうに話しかけてみてください：</translation>
    </message>
    <message>
        <source>Summarize my 3 newest unread emails</source>
        <translation>受信トレイの未読メールを3件、要点だけ教えて</translation>
    </message>
    <message>
        <source>Sort today&apos;s mail by type</source>
        <translation>今日届いたメールを種類ごとに分類して</translation>
    </message>
    <message>
        <source>Find receipt-like emails and list them</source>
        <translation>「領収書」っぽいメールを探して一覧にして</translation>
    </message>
    <message>
        <source>Restart Claude Desktop</source>
        <translation>Claude Desktop を再起動</translation>
    </message>
    <message>
        <source>Connect your AI app</source>
        <translation>AI アプリと連携する</translation>
    </message>
    <message>
        <source>Open Advanced</source>
        <translation>詳細設定をひらく</translation>
    </message>
    <message>
        <source>This app is just for setup. You can close it — Claude&apos;s connection keeps working. But don&apos;t delete or move the connection helper: Claude starts it from %1.</source>
        <translation>このアプリは設定用です。閉じても Claude からの連携は使えます。ただし連携機能は Claude が %1 から起動するため、削除・移動はしないでください。</translation>
    </message>
</context>
<context>
    <name>LogsView</name>
    <message>
        <source>Activity log</source>
        <translation>アプリの動作ログ</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <source>No log entries yet.</source>
        <translation>まだログはありません。</translation>
    </message>
    <message>
        <source>Bodies, passwords, and auth codes are never logged.</source>
        <translation>メール本文・パスワード・認証コードはログに記録されません。</translation>
    </message>
</context>
<context>
    <name>ManageView</name>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>セットアップ</translation>
    </message>
    <message>
        <source>Sign in again</source>
        <translation>もう一度サインイン</translation>
    </message>
    <message>
        <source>Re-enter your email and password.</source>
        <translation>メールアドレス・パスワードを入力し直します。</translation>
    </message>
    <message>
        <source>Redo AI connection</source>
        <translation>AI 連携をやり直す</translation>
    </message>
    <message>
        <source>Connect Claude Desktop again.</source>
        <translation>Claude Desktop などの連携をもう一度行います。</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>接続テスト</translation>
    </message>
    <message>
        <source>Check that iCloud login works now.</source>
        <translation>iCloud に今ログインできるか確認します。</translation>
    </message>
    <message>
        <source>Connect other AI apps</source>
        <translation>ほかの AI アプリと連携</translation>
    </message>
    <message>
        <source>Copy Claude Code command</source>
        <translation>Claude Code 用コマンドをコピー</translation>
    </message>
    <message>
        <source>Paste and run it in your terminal.</source>
        <translation>ターミナルに貼り付けて実行します。</translation>
    </message>
    <message>
        <source>Copy config JSON</source>
        <translation>連携設定 JSON をコピー</translation>
    </message>
    <message>
        <source>Paste into other MCP apps&apos; settings.</source>
        <translation>その他の MCP 対応アプリの設定に貼り付けます。</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>データ</translation>
    </message>
    <message>
        <source>Open settings folder</source>
        <translation>設定フォルダを開く</translation>
    </message>
    <message>
        <source>Show the settings file in the file manager.</source>
        <translation>設定ファイルの場所をファイルマネージャで表示します。</translation>
    </message>
    <message>
        <source>Delete app password</source>
        <translation>アプリ用パスワードを削除</translation>
    </message>
    <message>
        <source>Remove the saved password from the keyring.</source>
        <translation>キーリングから保存済みパスワードを消します。</translation>
    </message>
</context>
<context>
    <name>ModeView</name>
    <message>
        <source>Choose how the AI may act</source>
        <translation>メールの扱い方を選ぶ</translation>
    </message>
    <message>
        <source>Pick how much the AI can do. You can change this anytime in Advanced.</source>
        <translation>AI にどこまで任せるかを選びます。あとから「詳細設定」でいつでも変えられます。</translation>
    </message>
    <message>
        <source>Read-only</source>
        <translation>読むだけ</translation>
    </message>
    <message>
        <source>Recommended · Safe</source>
        <translation>おすすめ・安全</translation>
    </message>
    <message>
        <source>The AI only searches, summarizes, and sorts. It never moves, marks, or deletes mail.</source>
        <translation>AI は検索・要約・分類だけを行います。メールの移動・既読・削除は一切しません。</translation>
    </message>
    <message>
        <source>Allow changes</source>
        <translation>整理も任せる</translation>
    </message>
    <message>
        <source>The AI can also move, mark as read, and move to Trash. It never permanently deletes.</source>
        <translation>AI がメールの移動・既読・ゴミ箱への移動もできます。完全削除（消去）は決してしません。</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>つづける</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>もどる</translation>
    </message>
</context>
<context>
    <name>SafetySettingsView</name>
    <message>
        <source>Changes apply immediately (from the AI&apos;s next action).</source>
        <translation>変更内容はすぐに反映されます（次の AI の操作から有効）。</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>基本モード</translation>
    </message>
    <message>
        <source>Read-only mode</source>
        <translation>読むだけモード</translation>
    </message>
    <message>
        <source>Never moves, marks, or trashes mail. Safest. Recommended.</source>
        <translation>メールの移動・既読・ゴミ箱を一切行いません。いちばん安全。おすすめ。</translation>
    </message>
    <message>
        <source>Allowed actions</source>
        <translation>許可する操作</translation>
    </message>
    <message>
        <source>Allow moving to folders</source>
        <translation>フォルダへの移動を許可</translation>
    </message>
    <message>
        <source>Lets the AI move mail to another folder (still gated by read-only).</source>
        <translation>メールを別フォルダへ移動できるようにします（読むだけが優先）。</translation>
    </message>
    <message>
        <source>Allow marking as read</source>
        <translation>既読にするのを許可</translation>
    </message>
    <message>
        <source>Lets the AI mark mail as read (still gated by read-only).</source>
        <translation>メールを既読にできるようにします（読むだけが優先）。</translation>
    </message>
    <message>
        <source>Allow moving to Trash</source>
        <translation>ゴミ箱への移動を許可</translation>
    </message>
    <message>
        <source>Lets the AI move mail to Trash. Off by default. Never permanently deletes.</source>
        <translation>ゴミ箱フォルダへ移動できるようにします。初期状態はオフ。完全削除はしません。</translation>
    </message>
    <message>
        <source>Move even on servers without MOVE</source>
        <translation>MOVE 非対応サーバーでも移動する</translation>
    </message>
    <message>
        <source>If the server lacks the MOVE command, move via COPY + mark-deleted. Never EXPUNGEs. Usually leave off (iCloud supports MOVE).</source>
        <translation>サーバーが移動コマンド(MOVE)に非対応のとき、コピー＋削除フラグで移動します。完全削除(EXPUNGE)はしません。通常はオフでOK（iCloud は MOVE 対応）。</translation>
    </message>
    <message>
        <source>Content limits</source>
        <translation>内容の制限</translation>
    </message>
    <message>
        <source>Hide auth codes / one-time passwords</source>
        <translation>認証コード・ワンタイムパスワードを隠す</translation>
    </message>
    <message>
        <source>Never give the AI the body of 2FA / verification-code / password-reset mail.</source>
        <translation>2段階認証・確認コード・パスワード再設定などの本文は AI に渡しません。</translation>
    </message>
    <message>
        <source>Max body characters</source>
        <translation>本文の最大文字数</translation>
    </message>
    <message>
        <source>Max messages per call</source>
        <translation>1回で扱う最大件数</translation>
    </message>
    <message>
        <source>Max fetch count</source>
        <translation>取得する最大件数の上限</translation>
    </message>
    <message>
        <source>Tip: keeping Read-only on is safest for everyday use. To try moving mail, turn it off.</source>
        <translation>ヒント：ふだんは「読むだけ」のままが安全です。移動などを試したいときはオフにしましょう。</translation>
    </message>
</context>
<context>
    <name>SignInView</name>
    <message>
        <source>Sign in to iCloud</source>
        <translation>iCloud にサインイン</translation>
    </message>
    <message>
        <source>Enter your email and an Apple app-specific password.</source>
        <translation>メールアドレスと「Apple アプリ用パスワード」を入力してください。</translation>
    </message>
    <message>
        <source>iCloud email</source>
        <translation>iCloud メールアドレス</translation>
    </message>
    <message>
        <source>Apple app-specific password</source>
        <translation>Apple アプリ用パスワード</translation>
    </message>
    <message>
        <source>(saved — enter only to change)</source>
        <translation>（保存済み・変更する場合のみ入力）</translation>
    </message>
    <message>
        <source>Not your Apple ID password. It&apos;s a separate 16-character password.</source>
        <translation>Apple ID のパスワードではありません。専用の16文字のパスワードです。</translation>
    </message>
    <message>
        <source>Don&apos;t have an app-specific password?</source>
        <translation>アプリ用パスワードをお持ちでないですか？</translation>
    </message>
    <message>
        <source>You need a separate, app-specific password. We&apos;ll walk you through it.</source>
        <translation>Apple ID のパスワードとは別の、専用パスワードが必要です。作り方を順番にご案内します。</translation>
    </message>
    <message>
        <source>Show me how (first time? start here)</source>
        <translation>作り方をみる（はじめての方はこちら）</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>接続中…</translation>
    </message>
    <message>
        <source>Connect &amp; continue</source>
        <translation>接続してつづける</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>もどる</translation>
    </message>
    <message>
        <source>How to create an app-specific password</source>
        <translation>アプリ用パスワードの作り方</translation>
    </message>
</context>
<context>
    <name>StatusView</name>
    <message>
        <source>Connected</source>
        <comment>iCloud connection succeeded</comment>
        <translation>接続OK</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>確認中…</translation>
    </message>
    <message>
        <source>Not checked</source>
        <translation>未確認</translation>
    </message>
    <message>
        <source>Last OK</source>
        <translation>前回OK</translation>
    </message>
    <message>
        <source>Last failed</source>
        <translation>前回失敗</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>接続</translation>
    </message>
    <message>
        <source>iCloud connection</source>
        <translation>iCloud 接続</translation>
    </message>
    <message>
        <source>Last checked</source>
        <translation>最終確認</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>アカウント</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>未設定</translation>
    </message>
    <message>
        <source>App password</source>
        <translation>アプリ用パスワード</translation>
    </message>
    <message>
        <source>Saved (keyring)</source>
        <translation>保存済み（キーリング）</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>未保存</translation>
    </message>
    <message>
        <source>AI connection</source>
        <translation>AI 連携</translation>
    </message>
    <message>
        <source>Available to Claude</source>
        <translation>Claude から利用可能</translation>
    </message>
    <message>
        <source>Yes (set up)</source>
        <translation>はい（設定済み）</translation>
    </message>
    <message>
        <source>Setup needed</source>
        <translation>設定が必要</translation>
    </message>
    <message>
        <source>Current mode</source>
        <translation>現在のモード</translation>
    </message>
    <message>
        <source>Read-only</source>
        <translation>読むだけ</translation>
    </message>
    <message>
        <source>Changes allowed</source>
        <translation>整理も許可</translation>
    </message>
    <message>
        <source>Claude Desktop</source>
        <translation>Claude Desktop 連携</translation>
    </message>
    <message>
        <source>Connected</source>
        <comment>Claude Desktop lists the server</comment>
        <translation>連携済み</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>未連携</translation>
    </message>
    <message>
        <source>Recent activity</source>
        <translation>最近の動き</translation>
    </message>
    <message>
        <source>No activity yet.</source>
        <translation>まだ記録はありません。</translation>
    </message>
</context>
<context>
    <name>WelcomeView</name>
    <message>
        <source>Connect iCloud Mail to your AI</source>
        <translation>iCloud メールを AI につなぐ</translation>
    </message>
    <message>
        <source>Let Claude and other AI assistants safely search, summarize, and sort your iCloud Mail inbox.</source>
        <translation>Claude などの AI アシスタントが、あなたの iCloud メールの受信トレイを安全に検索・要約・分類できるようになります。</translation>
    </message>
    <message>
        <source>Safety first</source>
        <translation>安全第一</translation>
    </message>
    <message>
        <source>Read-only to start. It won&apos;t move or delete anything until you allow it.</source>
        <translation>最初は「読むだけ」。あなたが許可するまで、メールを動かしたり消したりしません。</translation>
    </message>
    <message>
        <source>Stays on this computer</source>
        <translation>このコンピュータの中だけで完結</translation>
    </message>
    <message>
        <source>Your password is kept in the desktop keyring. Nothing is sent to any outside server.</source>
        <translation>パスワードはこのコンピュータのキーリングに保存。外部サーバーには一切送信しません。</translation>
    </message>
    <message>
        <source>Three easy steps</source>
        <translation>かんたん3ステップ</translation>
    </message>
    <message>
        <source>Sign in → connect your AI → done. Just follow the on-screen guide.</source>
        <translation>サインイン → AI と連携 → 完了。画面の案内どおりに進むだけです。</translation>
    </message>
    <message>
        <source>Get started</source>
        <translation>はじめる</translation>
    </message>
    <message>
        <source>You&apos;ll need: your iCloud email and an Apple app-specific password (we&apos;ll show you how to make one).</source>
        <translation>用意するもの：iCloud のメールアドレスと「Apple アプリ用パスワード」（次の画面で作り方を案内します）。</translation>
    </message>
</context>
<context>
    <name>mossgate::AppState</name>
    <message>
        <source>Please enter your email.</source>
        <translation>メールアドレスを入力してください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save: </source>
        <translation>保存に失敗しました: </translation>
    </message>
    <message>
        <source>Removed the app password from the keyring.</source>
        <translation>キーリングからアプリ用パスワードを削除しました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t remove the app password from the keyring: </source>
        <translation>キーリングからアプリ用パスワードを削除できませんでした: </translation>
    </message>
    <message>
        <source>Couldn&apos;t read the app password from the keyring: </source>
        <translation>キーリングからアプリ用パスワードを読み取れませんでした: </translation>
    </message>
    <message>
        <source>No app password. Type it in, then press Connect.</source>
        <translation>アプリ用パスワードがありません。入力して「接続」を押してください。</translation>
    </message>
    <message>
        <source>Connected! You&apos;re signed in to iCloud Mail.</source>
        <translation>接続できました！ iCloud メールにログインできています。</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>接続に失敗しました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t connect. Make sure Claude Desktop is installed.</source>
        <translation>連携に失敗しました。Claude Desktop がインストールされているか確認してください。</translation>
    </message>
    <message>
        <source>Connected to Claude Desktop. Please restart Claude Desktop.</source>
        <translation>Claude Desktop に連携しました。Claude Desktop を再起動してください。</translation>
    </message>
    <message>
        <source>Claude Desktop wasn&apos;t found. Please install it first.</source>
        <translation>Claude Desktop が見つかりませんでした。先にインストールしてください。</translation>
    </message>
    <message>
        <source>Claude Desktop didn&apos;t quit in time. Quit it yourself, then open it again.</source>
        <translation>Claude Desktop が時間内に終了しませんでした。手動で終了してから、もう一度開いてください。</translation>
    </message>
    <message>
        <source>Restarted Claude Desktop.</source>
        <translation>Claude Desktop を再起動しました。</translation>
    </message>
    <message>
        <source>Opened Claude Desktop.</source>
        <translation>Claude Desktop を開きました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t open Claude Desktop. Please open it yourself.</source>
        <translation>Claude Desktop を開けませんでした。手動で開いてください。</translation>
    </message>
    <message>
        <source>Command copied. Paste it into your terminal and run it.</source>
        <translation>コマンドをコピーしました。ターミナルに貼り付けて実行してください。</translation>
    </message>
    <message>
        <source>Copied the connection config.</source>
        <translation>連携設定をコピーしました。</translation>
    </message>
    <message>
        <source>Waiting for the keyring before quitting…</source>
        <translation>キーリングの処理を待ってから終了します…</translation>
    </message>
    <message>
        <source>The settings folder&apos;s name isn&apos;t valid UTF-8, so AI clients can&apos;t be told where it is: %1. Start Mossgate with XDG_CONFIG_HOME naming a folder whose name is valid UTF-8.</source>
        <translation>設定フォルダの名前が UTF-8 ではないため、AI クライアントにその場所を伝えられません: %1。名前が UTF-8 のフォルダを XDG_CONFIG_HOME に指定して Mossgate を起動してください。</translation>
    </message>
</context>
</TS>
